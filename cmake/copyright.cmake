# The license as Debian's machine-readable copyright file: a header that
# names the upstream and the license, then the license's text from its
# permission on, each line indented by one blank and an empty line as " .".
function(tidylist_copyright license out)
  file(STRINGS ${license} lines)
  set(text "")
  set(started OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Permission is hereby granted")
      set(started ON)
    endif()
    if(NOT started)
      continue()
    endif()
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  file(WRITE ${out}
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: tidylist\n"
       "\n"
       "Files: *\n"
       "Copyright: 2026 The tidylist authors\n"
       "License: Expat\n"
       "\n"
       "License: Expat\n"
       "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
endfunction()
