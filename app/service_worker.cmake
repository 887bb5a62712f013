# Writes the page's service worker with its cache named after the files it keeps, so that a build
# that changes any of them is a new cache, and the worker that brings it drops the old one.
#   cmake -DTEMPLATE=sw.js -DOUTPUT=out/sw.js -DFILES=a,b -P service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
foreach(file IN LISTS FILES TEMPLATE)
    file(SHA256 ${file} hash)
    string(APPEND hashes ${hash})
endforeach()
string(SHA256 stamp "${hashes}")
string(SUBSTRING ${stamp} 0 16 PAGE_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
