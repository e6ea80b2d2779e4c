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
# The program's own fonts (see jukebox_program_fonts below): Debian's python with fontTools.
find_program(JUKEBOX_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(JUKEBOX_ZIP zip REQUIRED)

# The fonts the program draws its own texts in (and the skins' texts when a skin names a
# font the machine lacks), each under a family name of the program's own, so that no font
# package installed beside it can take its place. Each is made from a Debian package's
# file, its licence beside it; the halfwidth forms are cut out of the CJK font.
# Fills out_files with the made files.
function(jukebox_program_fonts out_files)
    set(fonts_dir ${CMAKE_BINARY_DIR}/assets/fonts)
    set(script ${CMAKE_SOURCE_DIR}/tools/programfonts/program-font.py)
    set(doc /usr/share/doc)
    # file | family | style | source | font number in a collection | characters | package
    set(fonts
        "TessalySans-Regular.ttf|Tessaly Sans|Regular|/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf|0||fonts-roboto-unhinted"
        "TessalySans-Bold.ttf|Tessaly Sans|Bold|/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf|0||fonts-roboto-unhinted"
        "TessalyMono-Regular.ttf|Tessaly Mono|Regular|/usr/share/fonts/truetype/croscore/Cousine-Regular.ttf|0||fonts-croscore"
        "TessalySymbols-Regular.ttf|Tessaly Symbols|Regular|/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf|0||fonts-symbola"
        "TessalyHalfwidth-Regular.otf|Tessaly Halfwidth|Regular|/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc|0|U+FF61-FFDC|fonts-noto-cjk"
        "TessalyIcons-Regular.ttf|Tessaly Icons|Regular|/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf|0||fonts-material-design-icons-iconfont")
    set(made)
    foreach(entry ${fonts})
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 name)
        list(GET fields 1 family)
        list(GET fields 2 style)
        list(GET fields 3 source)
        list(GET fields 4 number)
        list(GET fields 5 unicodes)
        list(GET fields 6 package)
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "The font ${source} is missing: scripts/install-deps.sh installs ${package}.")
        endif()
        set(cut)
        if(unicodes)
            set(cut --unicodes ${unicodes})
        endif()
        get_filename_component(stem ${name} NAME_WE)
        add_custom_command(
            OUTPUT ${fonts_dir}/${name} ${fonts_dir}/${stem}.LICENSE.txt
            COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts_dir}
            COMMAND ${JUKEBOX_PYTHON} ${script} --in ${source} --font-number ${number} ${cut}
                --family ${family} --style ${style} --out ${fonts_dir}/${name}
            COMMAND ${CMAKE_COMMAND} -E copy ${doc}/${package}/copyright ${fonts_dir}/${stem}.LICENSE.txt
            DEPENDS ${script} ${source}
            COMMENT "Making the program's font ${family} ${style}"
            VERBATIM)
        foreach(file ${name} ${stem}.LICENSE.txt)
            set_source_files_properties(${fonts_dir}/${file} PROPERTIES
                GENERATED TRUE QT_RESOURCE_ALIAS assets/fonts/${file})
            list(APPEND made ${fonts_dir}/${file})
        endforeach()
    endforeach()
    set(${out_files} ${made} PARENT_SCOPE)
endfunction()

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

    jukebox_program_fonts(program_fonts)
    file(GLOB_RECURSE bundle_files CONFIGURE_DEPENDS
        ${assets_dir}/settings/* ${assets_dir}/images/* ${assets_dir}/data/*)
    set(bundle_keys)
    foreach(file ${bundle_files})
        file(RELATIVE_PATH key ${CMAKE_SOURCE_DIR} ${file})
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${key})
    endforeach()
    qt_add_resources(${target} jukebox_assets PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
        FILES ${bundle_files} ${skins_zip} ${program_fonts})
endfunction()
