# kestrel_add_game: a game on Kestrel, built and made ready to ship.
#
#   kestrel_add_game(NAME
#     SOURCES file...          the game's sources
#     [DATA folder]            files the game reads, put beside the program
#     [DEPENDS target...]      targets that make the DATA folder at build time
#     [PACK]                   the DATA files go inside the program (shoebox pack --from-end);
#                              the game then calls SetShoebox("NAME", "NAME")
#     [ICON file.png]          the window's icon (icon.png beside the program) and the desktop's
#     [TITLE text]             the desktop entry's name; NAME when not given
#     [COMMENT text]           the desktop entry's comment
#     [TARGET target]          the CMake target; NAME when not given
#     [EXCLUDE_FROM_ALL])      installed only when its component, NAME, is asked for
#
# The program is built in the current binary folder with its data beside it, so it runs from
# there. Install rules put it with its data under lib/NAME, a link bin/NAME, a desktop entry
# (its StartupWMClass is NAME, the class of the game's windows) and the icon in the hicolor
# theme, so that cpack -G DEB or cpack -G TGZ ships it.
include(GNUInstallDirs)
set(KESTREL_PACK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/kestrelPack.cmake)

function(kestrel_add_game name)
  cmake_parse_arguments(GAME "PACK;EXCLUDE_FROM_ALL" "DATA;ICON;TITLE;COMMENT;TARGET" "SOURCES;DEPENDS" ${ARGN})
  if(NOT GAME_TARGET)
    set(GAME_TARGET ${name})
  endif()
  if(NOT GAME_TITLE)
    set(GAME_TITLE ${name})
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR})
  add_executable(${GAME_TARGET} ${GAME_SOURCES})
  set_target_properties(${GAME_TARGET} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_link_libraries(${GAME_TARGET} PRIVATE kestrel::kestrel)
  if(GAME_DEPENDS)
    add_dependencies(${GAME_TARGET} ${GAME_DEPENDS})
  endif()
  if(GAME_DATA)
    _kestrel_game_data(${name} ${GAME_TARGET} ${GAME_DATA} ${folder} "${GAME_DEPENDS}" ${GAME_PACK})
  endif()
  if(GAME_ICON)
    configure_file(${GAME_ICON} ${folder}/icon.png COPYONLY)
  endif()
  set(install COMPONENT ${name})
  if(GAME_EXCLUDE_FROM_ALL)
    list(APPEND install EXCLUDE_FROM_ALL)
  endif()
  _kestrel_game_install(${name} ${GAME_TARGET} "${GAME_DATA}" "${GAME_ICON}" "${GAME_TITLE}"
                        "${GAME_COMMENT}" ${GAME_PACK} "${install}")
endfunction()

# The data beside the program at every build, or packed into it after every link.
function(_kestrel_game_data name target data folder depends pack)
  if(pack)
    if(TARGET kestrel::shoebox)
      set(shoebox kestrel::shoebox)
    else()
      set(shoebox shoebox)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DSHOEBOX=$<TARGET_FILE:${shoebox}> -DPROGRAM=$<TARGET_FILE:${target}>
              -DDATA=${data} -P ${KESTREL_PACK_SCRIPT}
      COMMENT "Packing the data of ${name} into the program")
    file(GLOB_RECURSE files ${data}/*)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${files})
  else()
    add_custom_target(${target}_data ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${data} ${folder}
      COMMENT "Putting the data of ${name} beside it")
    if(depends)
      add_dependencies(${target}_data ${depends})
    endif()
    add_dependencies(${target} ${target}_data)
  endif()
endfunction()

function(_kestrel_game_install name target data icon title comment pack install)
  set(home ${CMAKE_INSTALL_LIBDIR}/${name})
  install(TARGETS ${target} RUNTIME DESTINATION ${home} ${install})
  if(data AND NOT pack)
    install(DIRECTORY ${data}/ DESTINATION ${home} ${install})
  endif()
  set(entry "[Desktop Entry]\nType=Application\nName=${title}\n")
  if(comment)
    string(APPEND entry "Comment=${comment}\n")
  endif()
  string(APPEND entry "Exec=@PROGRAM@\nTerminal=false\nCategories=Game;\nStartupWMClass=${name}\n")
  if(icon)
    install(FILES ${icon} RENAME icon.png DESTINATION ${home} ${install})
    file(READ ${icon} size OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${size} 0 8 width)
    string(SUBSTRING ${size} 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    install(FILES ${icon} RENAME ${name}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${width}x${height}/apps ${install})
    string(APPEND entry "Icon=${name}\n")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.desktop.in "${entry}")
  # The link and the desktop entry name the installed program, so they are made at install time.
  install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\" \"\${root}/${CMAKE_INSTALL_DATADIR}/applications\")
    file(CREATE_LINK ../${home}/${name} \"\${root}/${CMAKE_INSTALL_BINDIR}/${name}\" SYMBOLIC)
    file(READ [[${CMAKE_CURRENT_BINARY_DIR}/${name}.desktop.in]] entry)
    string(REPLACE @PROGRAM@ \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\" entry \"\${entry}\")
    file(WRITE \"\${root}/${CMAKE_INSTALL_DATADIR}/applications/${name}.desktop\" \"\${entry}\")" ${install})
endfunction()
