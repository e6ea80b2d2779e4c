# The asset bundle: assets/ compiled into the program as a Qt resource. The skins
# archive is made at build time from assets/skins/, with "skins" as its top folder.
function(jukebox_add_asset_bundle target)
    set(assets_dir ${CMAKE_SOURCE_DIR}/assets)
    file(GLOB_RECURSE skin_files CONFIGURE_DEPENDS ${assets_dir}/skins/*)
    set(skins_zip ${CMAKE_BINARY_DIR}/assets/zipped/skins.zip)
    add_custom_command(
        OUTPUT ${skins_zip}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/zipped
        COMMAND ${CMAKE_COMMAND} -E rm -f ${skins_zip}
        COMMAND ${CMAKE_COMMAND} -E tar cf ${skins_zip} --format=zip skins
        WORKING_DIRECTORY ${assets_dir}
        DEPENDS ${skin_files}
        COMMENT "Packing the default skins into skins.zip"
        VERBATIM)
    set_source_files_properties(${skins_zip} PROPERTIES
        GENERATED TRUE QT_RESOURCE_ALIAS assets/zipped/skins.zip)

    file(GLOB_RECURSE bundle_files CONFIGURE_DEPENDS
        ${assets_dir}/settings/* ${assets_dir}/images/* ${assets_dir}/fonts/* ${assets_dir}/data/*)
    set(bundle_keys)
    foreach(file ${bundle_files})
        file(RELATIVE_PATH key ${CMAKE_SOURCE_DIR} ${file})
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${key})
    endforeach()
    qt_add_resources(${target} jukebox_assets PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
        FILES ${bundle_files} ${skins_zip})
endfunction()
