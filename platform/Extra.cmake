# Word automation on Windows goes through COM and OLE automation.
if(WIN32)
    target_link_libraries(folidex_platform PUBLIC ole32 oleaut32)
endif()
