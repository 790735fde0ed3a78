# The e-book engine's "Auto install to" runs against the real user list in one test.
if(TARGET test_palmdesktop AND TARGET folidex_ebook)
    target_link_libraries(test_palmdesktop PRIVATE folidex_ebook)
endif()
