# What the libraries export, as the loader sees it (nm -D): each component library its five entry
# points and nothing else; the platform library its own namespaces only, nothing of the C++
# runtime's (std::, __gnu_cxx::); and no library a thread-local object with a destructor. Run by
# ctest:
#   cmake -DNM=nm -DPLATFORM=libzplatform.so -DCOMPONENTS="libA.so;libB.so" -P ExportsTest.cmake
function(exported library demangle out)
  execute_process(COMMAND ${NM} -D --defined-only -j ${demangle} ${library} RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${library}: ${err}")
  endif()
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" symbols "${text}")
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

set(entryPoints DllCanUnloadNow DllGetClassObject DllGetTypeLib DllRegisterServer DllUnregisterServer)
foreach(library IN LISTS COMPONENTS)
  exported(${library} "" symbols)
  list(SORT symbols)
  if(NOT symbols STREQUAL entryPoints)
    list(JOIN symbols "\n" text)
    message(FATAL_ERROR "${library} exports other symbols than its five entry points:\n${text}")
  endif()
endforeach()

# Demangled: a name of one of the platform's namespaces, or the type information, virtual table or
# thunk of one of their classes.
set(ours "^(((typeinfo|typeinfo name|vtable|VTT|construction vtable) for |(non-virtual|virtual) thunk to )?z[a-z]+::)")
exported(${PLATFORM} -C symbols)
set(others "")
foreach(symbol IN LISTS symbols)
  if(NOT symbol MATCHES "${ours}")
    string(APPEND others "${symbol}\n")
  endif()
endforeach()
if(others)
  message(FATAL_ERROR "${PLATFORM} exports what is not its own:\n${others}")
endif()

# No library of ours makes a thread-local object with a destructor: the C library would keep the
# library, and the platform library under it, mapped until the thread that made the object ends,
# so a library the registry frees would stay loaded and its next object start with the last one's
# state.
foreach(library IN LISTS COMPONENTS PLATFORM)
  execute_process(COMMAND ${NM} -D --undefined-only ${library} RESULT_VARIABLE status OUTPUT_VARIABLE text
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${library}: ${err}")
  endif()
  if(text MATCHES "__cxa_thread_atexit")
    message(FATAL_ERROR "${library} registers the destructor of a thread-local object (__cxa_thread_atexit)")
  endif()
endforeach()
