# cmake -DIN=Index.txt -DOUT=Tambris.hhk.utf-8 -P MakeIndex.cmake
# The index of the help as a sitemap, from lines
#     Entry = page.html
#     Entry | sub-entry = page.html
# kept in the order the viewer shows them. An entry whose own line is missing
# opens the page of its first sub-entry. Lines starting with # are comments.
# A sub-entry is named "Entry, sub-entry": xchm shows the index as one sorted
# list, where a sub-entry must still say what it is about.
file(STRINGS ${IN} lines ENCODING UTF-8)
set(out "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">
<HTML>
<HEAD>
<!-- Made from Index.txt: a word, and the page that explains it. -->
</HEAD>
<BODY>
<UL>
")
function(item indent name page)
    string(REPLACE "&" "&amp;" name "${name}")
    string(REPLACE "\"" "&quot;" name "${name}")
    string(REPLACE "<" "&lt;" name "${name}")
    string(REPLACE ">" "&gt;" name "${name}")
    set(out "${out}${indent}<LI><OBJECT type=\"text/sitemap\">
${indent}  <param name=\"Name\" value=\"${name}\">
${indent}  <param name=\"Local\" value=\"${page}\">
${indent}</OBJECT>
" PARENT_SCOPE)
endfunction()

set(open_entry "")
set(in_subs FALSE)
set(number 0)
foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    if(NOT line MATCHES "^([^|=]+[^|= ])( \\| ([^=]+[^= ]))? = ([a-z0-9-]+\\.html(#[a-z0-9-]+)?)$")
        message(FATAL_ERROR "${IN}:${number}: not \"Entry = page.html\" or \"Entry | sub = page.html\": ${line}")
    endif()
    set(entry "${CMAKE_MATCH_1}")
    set(sub "${CMAKE_MATCH_3}")
    set(page "${CMAKE_MATCH_4}")
    if(NOT entry STREQUAL open_entry)
        if(in_subs)
            set(out "${out}  </UL>\n")
        endif()
        set(in_subs FALSE)
        set(open_entry "${entry}")
        item("  " "${entry}" "${page}")
        if(sub STREQUAL "")
            continue()
        endif()
    elseif(sub STREQUAL "")
        message(FATAL_ERROR "${IN}:${number}: ${entry} is listed twice")
    endif()
    if(NOT in_subs)
        set(out "${out}  <UL>\n")
        set(in_subs TRUE)
    endif()
    item("    " "${entry}, ${sub}" "${page}")
endforeach()
if(in_subs)
    set(out "${out}  </UL>\n")
endif()
set(out "${out}</UL>
</BODY>
</HTML>
")
file(WRITE ${OUT} "${out}")
