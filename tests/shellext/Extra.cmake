# The command tests run the built folidex-shellext.
if(TARGET test_shellext AND TARGET folidex-shellext)
    add_dependencies(test_shellext folidex-shellext)
endif()
