# What a reader installs: the engine, the builder and the artwork tool, the sample issue, the web engine
# for zeb-build --web, the manuals, the documentation with an example issue folder, shell completion and
# the desktop's entry. The package (cmake/Package.cmake) installs the same files.
# Nothing installed names this build's folder: the programs find their files from where they lie.
include(GNUInstallDirs)
# The package's own name, as Debian keeps documentation.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zebrolux)
set(ZEB_SHARED_DIR ${CMAKE_INSTALL_DATADIR}/zebrolux)

install(TARGETS zebrolux-engine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zeb-build)
  install(TARGETS zeb-build RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET zeb-artwork)
  install(TARGETS zeb-artwork RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The artwork an issue gets when its manifest names none: without it every scene is blank.
  set(ZEB_DEFAULT_ARTWORK_DIR ${CMAKE_BINARY_DIR}/default-artwork)
  add_custom_command(OUTPUT ${ZEB_DEFAULT_ARTWORK_DIR}/effects.art
                     COMMAND zeb-artwork ${CMAKE_SOURCE_DIR}/packaging/default-artwork.toml ${ZEB_DEFAULT_ARTWORK_DIR}
                     DEPENDS zeb-artwork ${CMAKE_SOURCE_DIR}/packaging/default-artwork.toml
                     COMMENT "Drawing the default presentation artwork")
  add_custom_target(default_artwork ALL DEPENDS ${ZEB_DEFAULT_ARTWORK_DIR}/effects.art)
  install(FILES ${ZEB_DEFAULT_ARTWORK_DIR}/effects.art DESTINATION ${ZEB_SHARED_DIR} RENAME default.art)
endif()
if(TARGET issue_ZEB-29)
  # An executable: under lib, where Debian keeps a package's programs that are not commands.
  install(PROGRAMS ${CMAKE_BINARY_DIR}/ZEB-29 DESTINATION lib/zebrolux/issues)
endif()
# The web engine, when scripts/build-web (or scripts/package) has made it.
foreach(file index.html zebrolux.js zebrolux.wasm zebrolux-page.js)
  install(FILES ${CMAKE_BINARY_DIR}/web-engine/site/${file} DESTINATION ${ZEB_SHARED_DIR}/web OPTIONAL)
endforeach()

# Debian keeps manual pages and the changelog compressed; gzip -n leaves no time stamp in them.
set(ZEB_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/compressed)
set(zeb_compressed)
function(zeb_compress source name)
  set(out ${ZEB_COMPRESSED_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEB_COMPRESSED_DIR}
                     COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/${source} > ${out}
                     DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  set(zeb_compressed ${zeb_compressed} ${out} PARENT_SCOPE)
endfunction()
foreach(page zebrolux-engine.1 zeb-build.1 zeb-artwork.1 zebrolux-issue.5)
  zeb_compress(docs/man/${page} ${page})
endforeach()
set(zeb_docs README.md docs/issue-format.md docs/tune-format.md docs/CHANGES.md docs/QUIRKS.md docs/artwork.md
             docs/scenarios.md)
foreach(doc ${zeb_docs})
  get_filename_component(name ${doc} NAME)
  zeb_compress(${doc} ${name})
endforeach()
zeb_compress(packaging/changelog changelog)
add_custom_target(compressed_docs ALL DEPENDS ${zeb_compressed})

install(FILES ${ZEB_COMPRESSED_DIR}/zebrolux-engine.1.gz ${ZEB_COMPRESSED_DIR}/zeb-build.1.gz
              ${ZEB_COMPRESSED_DIR}/zeb-artwork.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZEB_COMPRESSED_DIR}/zebrolux-issue.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
foreach(doc ${zeb_docs})
  get_filename_component(name ${doc} NAME)
  install(FILES ${ZEB_COMPRESSED_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endforeach()
install(FILES ${ZEB_COMPRESSED_DIR}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY packaging/example/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/first-issue)

install(FILES completions/zebrolux-engine completions/zeb-build completions/zeb-artwork
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES packaging/zebrolux.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zebrolux.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES packaging/zebrolux.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
