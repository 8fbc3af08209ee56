# cmake -DICONV=iconv -DIN=page.html -DOUT=staged/page.html [-DVERSION=...] -P EncodePage.cmake
# A page, the contents or the index in Windows-1251, as CHM viewers read a
# Russian help. A page declares the code page in place of its UTF-8 meta line.
# A character that Windows-1251 lacks stops the build: write it as an entity.
# @VERSION@, @PROGRAMDIR@, @GAMESDIR@, @PATTERNSDIR@, @BINDIR@ and @DOCDIR@
# become the version and the installed package's folders.
file(READ ${IN} text)
string(CONFIGURE "${text}" text @ONLY)
if(IN MATCHES "\\.html$")
    set(utf8 "<meta charset=\"utf-8\">")
    string(FIND "${text}" "${utf8}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${IN}: no line ${utf8} to declare the code page in")
    endif()
    string(REPLACE "${utf8}"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
        text "${text}")
endif()
file(WRITE ${OUT}.utf-8 "${text}")
execute_process(COMMAND ${ICONV} -f UTF-8 -t WINDOWS-1251 ${OUT}.utf-8
    OUTPUT_FILE ${OUT} RESULT_VARIABLE status ERROR_VARIABLE error)
file(REMOVE ${OUT}.utf-8)
if(NOT status EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${IN}: not convertible to Windows-1251: ${error}")
endif()
