# Install-time step: writes the desktop entry with Exec naming the binary where this
# install puts it, then installs it (DESTDIR and the install manifest included).
#
# In: zolt_entry_template (configured apart from @ZOLT_EXEC@), zolt_entry_name,
# zolt_bindir, zolt_datadir (absolute, or relative to CMAKE_INSTALL_PREFIX).

function(zolt_under_prefix dir out)
    if(IS_ABSOLUTE "${dir}")
        set(path "${dir}")
    else()
        cmake_path(APPEND CMAKE_INSTALL_PREFIX "${dir}" OUTPUT_VARIABLE path)
    endif()
    cmake_path(NORMAL_PATH path)
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# One Exec argument as the desktop entry format wants it: quoted when it holds a
# reserved character (with " ` $ \ escaped inside the quotes), % doubled so it is
# no field code, and then every backslash escaped once more for the string value.
function(zolt_exec_argument text out)
    if(text MATCHES "[\n\r]")
        message(FATAL_ERROR "The install path of zolt holds a line break: ${text}")
    endif()
    string(REPLACE "%" "%%" text "${text}")
    set(reserved OFF)
    foreach(char " " "\t" "\"" "'" "\\" ">" "<" "~" "|" "&" ";" "$" "*" "?" "#" "(" ")" "`")
        string(FIND "${text}" "${char}" at)
        if(at GREATER_EQUAL 0)
            set(reserved ON)
        endif()
    endforeach()
    if(reserved)
        foreach(char "\\" "\"" "`" "$")
            string(REPLACE "${char}" "\\${char}" text "${text}")
        endforeach()
        set(text "\"${text}\"")
    endif()
    string(REPLACE "\\" "\\\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

zolt_under_prefix("${zolt_bindir}" zolt_installed_bindir)
zolt_under_prefix("${zolt_datadir}/applications" zolt_applications_dir)
zolt_exec_argument("${zolt_installed_bindir}/zolt" ZOLT_EXEC)

# A folder of its own per install: two installs may run at once from one build.
string(RANDOM LENGTH 12 zolt_stage_name)
get_filename_component(zolt_stage_parent "${zolt_entry_template}" DIRECTORY)
set(zolt_stage "${zolt_stage_parent}/entry-${zolt_stage_name}")
configure_file("${zolt_entry_template}" "${zolt_stage}/${zolt_entry_name}" @ONLY)
file(INSTALL DESTINATION "${zolt_applications_dir}" TYPE FILE FILES
    "${zolt_stage}/${zolt_entry_name}")
file(REMOVE_RECURSE "${zolt_stage}")
