// SDL sizes the canvas backing store by this ratio. The page picks it (shell.html): the
// device's, except under software WebGL, which cannot fill a phone's full resolution in time,
// times the game's render scale.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var web = Module['tumblixWeb'];
    // The game's render scale (Window::SetBackingScale) shrinks the backing store further.
    if (web && web.pixelRatio) return web.pixelRatio() * (web.backingScale || 1);
    return (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
  },
});
