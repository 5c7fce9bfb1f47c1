# The renderer's tables of the package's types, committed as constant data (detail/tables.h) so that
# consumers' compilers read them instead of deriving them. The generator derives them from the
# member lists; the library's build refuses a stale file, and `update-tables` writes it again.
set(kgc_tables_header "${PROJECT_SOURCE_DIR}/include/korvane/hardware/graphics/common/1.0/detail/tables.h")

add_executable(kgc_generate_tables tools/tables/generate_tables.cpp)
target_include_directories(kgc_generate_tables PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(kgc_generate_tables PRIVATE KORVANE_GFX_V1_0_DERIVE_TABLES)
kgc_compile_options(kgc_generate_tables)

add_custom_target(update-tables
    COMMAND kgc_generate_tables > ${kgc_tables_header}
    COMMENT "Writing detail/tables.h from the member lists"
    VERBATIM)

add_test(NAME Tables.CommittedFileIsTheGeneratorsOutput COMMAND kgc_generate_tables --check ${kgc_tables_header})
