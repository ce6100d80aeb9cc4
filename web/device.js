// The device calls that the browser's device (console/src/web/browser_device.cpp) imports: an
// Emscripten JavaScript library, linked into every WebAssembly program that links the console.
// Each call hands over to the page's device, globalThis.vellumixDevice (web/page.js), which a
// page defines before it loads the program; without one there is no page (the program runs
// under node, as the tests do), and the size says so.
mergeInto(LibraryManager.library, {
  vellumix_device_size: function (rows, cols) {
    var device = globalThis.vellumixDevice;
    HEAP32[rows >> 2] = device ? device.rows : 0;
    HEAP32[cols >> 2] = device ? device.cols : 0;
  },
  vellumix_device_show: function (cells, dirtyRows, row, col, visible, bell) {
    var device = globalThis.vellumixDevice;
    device.show(HEAPU8.subarray(cells, cells + device.rows * device.cols * 2), dirtyRows >>> 0,
                row, col, visible !== 0, bell !== 0);
  },
  // The program's stack is unwound here and rewound when the promise settles (Asyncify).
  vellumix_device_wait: function () {
    return Asyncify.handleAsync(function () {
      return globalThis.vellumixDevice.wait();
    });
  },
  vellumix_device_read: function (code, codeSize, key, keySize) {
    var event = globalThis.vellumixDevice.read();
    if (!event) return -1;
    stringToUTF8(event.code, code, codeSize);
    stringToUTF8(event.key, key, keySize);
    return event.modifiers;
  },
  vellumix_device_editing: function (row, promptFirst, promptLast, first, last, picture,
                                     pictureSize, enterEnds) {
    if (row === 0) {
      globalThis.vellumixDevice.editing(null);
      return;
    }
    var text = '';
    for (var i = 0; i < pictureSize; i++) text += String.fromCharCode(HEAPU8[picture + i]);
    globalThis.vellumixDevice.editing({row: row, promptFirst: promptFirst, promptLast: promptLast,
                                       first: first, last: last, picture: text,
                                       enterEnds: enterEnds !== 0});
  },
  vellumix_device_give_back: function () {
    globalThis.vellumixDevice.giveBack();
  },
});
