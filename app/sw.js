// Keeps the page's files so that it opens with no network: from the network when there is one
// (so a new build is seen at once), else from the copy kept at the last visit. The cache is the
// build's (its name carries a digest of the files, written in by the build); the worker of a new
// build drops the caches of the old ones. A file is kept once, whatever query it was asked with.
const prefix = 'sample-page-';
const kept = prefix + '@PAGE_VERSION@';
const files = ['./', 'index.html', 'Sample.js', 'Sample.wasm', 'manifest.webmanifest', 'Sample.svg'];

const withoutQuery = (url) => {
  const plain = new URL(url);
  plain.search = '';
  return plain.href;
};

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(
    caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith(prefix) && name !== kept)
                                         .map((name) => caches.delete(name))))
        .then(() => self.clients.claim())));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  const key = withoutQuery(request.url);
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kept).then((cache) => cache.put(key, copy));
    }
    return response;
  }).catch(() => caches.open(kept).then((cache) => cache.match(key)).then((found) =>
    found || Response.error())));
});
