target_sources(zarvik_ui PRIVATE
)
add_executable(zarvik-reader app/main.cpp)
target_link_libraries(zarvik-reader PRIVATE zarvik_ui)
target_compile_options(zarvik-reader PRIVATE ${ZARVIK_WARNINGS})
