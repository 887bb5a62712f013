// Keeps the page's files so that it opens with no network: from the network when there is one
// (so a new build is seen at once), else from the copy kept at the last visit.
const kept = 'sample-page';
const files = ['./', 'index.html', 'Sample.js', 'Sample.wasm', 'manifest.webmanifest', 'Sample.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kept).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true}).then((found) =>
    found || Response.error())));
});
