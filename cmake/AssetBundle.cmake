# The asset bundle: assets/ compiled into the program as a Qt resource. The skins
# archive is made at build time, with "skins" as its top folder: the files under
# assets/skins/, the pictures and sounds the skin generator makes from the default skin's
# file, and the fonts the skins use, copied from their Debian packages with their licences.

# Debian font files and the names the skins know them by (a font is named after its file).
find_file(JUKEBOX_FONT_LCD DSEG7Classic-Bold.ttf PATHS /usr/share/fonts/truetype/dseg NO_DEFAULT_PATH REQUIRED)
find_file(JUKEBOX_FONT_SCOREBOARD DotGothic16-Regular.ttf PATHS /usr/share/fonts/truetype/dotgothic16 NO_DEFAULT_PATH REQUIRED)
find_file(JUKEBOX_FONT_ARIMO Arimo-Regular.ttf PATHS /usr/share/fonts/truetype/croscore NO_DEFAULT_PATH REQUIRED)
find_file(JUKEBOX_FONT_ARIMO_BOLD Arimo-Bold.ttf PATHS /usr/share/fonts/truetype/croscore NO_DEFAULT_PATH REQUIRED)
find_file(JUKEBOX_FONT_ICONS MaterialIcons-Regular.ttf
    PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH REQUIRED)
find_program(JUKEBOX_FFMPEG ffmpeg REQUIRED)
find_program(JUKEBOX_ZIP zip REQUIRED)

function(jukebox_add_asset_bundle target)
    set(assets_dir ${CMAKE_SOURCE_DIR}/assets)
    set(stage ${CMAKE_BINARY_DIR}/skins-stage)
    set(skins ${stage}/skins)
    file(GLOB_RECURSE skin_files CONFIGURE_DEPENDS ${assets_dir}/skins/*)
    set(skins_zip ${CMAKE_BINARY_DIR}/assets/zipped/skins.zip)
    set(doc /usr/share/doc)
    file(MAKE_DIRECTORY ${stage})
    add_custom_command(
        OUTPUT ${skins_zip}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${skins}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${skins} ${CMAKE_BINARY_DIR}/assets/zipped
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${assets_dir}/skins ${skins}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:jukebox_skingen> --skin ${assets_dir}/skins/Default/Default.skn --out ${skins}
            --font ${JUKEBOX_FONT_ARIMO} --font ${JUKEBOX_FONT_ARIMO_BOLD} --font ${JUKEBOX_FONT_ICONS}
            --font ${JUKEBOX_FONT_LCD} --font ${JUKEBOX_FONT_SCOREBOARD}
            --preview ${CMAKE_BINARY_DIR}/skin-preview/Default.png
        COMMAND ${JUKEBOX_FFMPEG} -loglevel error -y -i ${skins}/sounds/intro_ambient.wav
            -c:a libmp3lame -b:a 128k ${skins}/sounds/intro_ambient.mp3
        COMMAND ${CMAKE_COMMAND} -E rm -f ${skins}/sounds/intro_ambient.wav
        COMMAND ${CMAKE_COMMAND} -E copy ${JUKEBOX_FONT_LCD} ${skins}/PixelLcd7.ttf
        COMMAND ${CMAKE_COMMAND} -E copy ${doc}/fonts-dseg/copyright ${skins}/PixelLcd7.LICENSE.txt
        COMMAND ${CMAKE_COMMAND} -E copy ${JUKEBOX_FONT_SCOREBOARD} ${skins}/scoreboard.ttf
        COMMAND ${CMAKE_COMMAND} -E copy ${doc}/fonts-dotgothic16/copyright ${skins}/scoreboard.LICENSE.txt
        COMMAND ${CMAKE_COMMAND} -E copy ${JUKEBOX_FONT_ARIMO} ${skins}/Arial.ttf
        COMMAND ${CMAKE_COMMAND} -E copy ${JUKEBOX_FONT_ARIMO_BOLD} ${skins}/Arial-Bold.ttf
        COMMAND ${CMAKE_COMMAND} -E copy ${doc}/fonts-croscore/copyright ${skins}/Arial.LICENSE.txt
        COMMAND ${CMAKE_COMMAND} -E copy ${doc}/fonts-croscore/copyright ${skins}/Arial-Bold.LICENSE.txt
        COMMAND ${CMAKE_COMMAND} -E copy ${JUKEBOX_FONT_ICONS} ${skins}/MaterialIcons-Regular.ttf
        COMMAND ${CMAKE_COMMAND} -E copy ${doc}/fonts-material-design-icons-iconfont/copyright
            ${skins}/MaterialIcons-Regular.LICENSE.txt
        COMMAND ${CMAKE_COMMAND} -E rm -f ${skins_zip}
        # Fixed time stamps, no extra attributes and a sorted file list keep the archive,
        # and so the compiled resource, the same from build to build (it then hits the
        # compiler cache).
        COMMAND find skins -exec touch -h -d 2000-01-01T00:00:00Z {} +
        COMMAND sh -c "find skins | LC_ALL=C sort | TZ=UTC ${JUKEBOX_ZIP} -X -q -@ ${skins_zip}"
        WORKING_DIRECTORY ${stage}
        DEPENDS ${skin_files} jukebox_skingen
        COMMENT "Making the default skin and packing the skins into skins.zip"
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
