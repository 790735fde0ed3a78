# The program entry runs the first-run setup of the shell integration.
target_link_libraries(folidex PRIVATE folidex_shellext)
