// Keeps the game's files on the device so that it opens without a network.
// The files carry their content's hash in their names, so a build has a cache
// of its own; the new one replaces the old whole once it is installed. The page
// itself is asked from the network first (a new build is seen at once) and
// served from the cache when there is none. The game server's calls are never
// kept: saves go to the server, or wait on the device until it is back.
var SHELL = /*shell*/["mergeroad.html"]/*shell*/;
// Files the page asks for only now and then (the whole fonts): kept once fetched.
var LATER = /*later*/[]/*later*/;
var CACHE = 'mergeroad-' + /*build*/'dev'/*build*/;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(SHELL); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.indexOf('mergeroad-') === 0 && name !== CACHE; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

function isPage(url) {
  return url.pathname === '/' || /\/mergeroad\.html$/.test(url.pathname);
}

self.addEventListener('fetch', function (event) {
  var url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  var file = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
  if (isPage(url)) {
    event.respondWith(fetch(event.request).catch(function () {
      return caches.match('mergeroad.html', { cacheName: CACHE });
    }));
  } else if (SHELL.indexOf(file) >= 0) {
    event.respondWith(caches.match(file, { cacheName: CACHE }).then(function (kept) {
      return kept || fetch(event.request);
    }));
  } else if (LATER.indexOf(file) >= 0) {
    event.respondWith(caches.open(CACHE).then(function (cache) {
      return cache.match(file).then(function (kept) {
        return kept || fetch(event.request).then(function (response) {
          if (response.ok) cache.put(file, response.clone());
          return response;
        });
      });
    }));
  }
});
