# One manual page as a page of HTML, its style sheet inside it:
#   cmake -DMANDOC=mandoc -DPAGE=doc/man/listadd.1 -DHTML=listadd.1.html -P cmake/man-html.cmake
get_filename_component(folder ${HTML} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${MANDOC} -T html ${PAGE} OUTPUT_FILE ${HTML} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "mandoc failed on ${PAGE}")
endif()
