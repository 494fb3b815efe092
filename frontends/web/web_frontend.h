// The web page's front end: the canvas, the page's keyboard, mouse and audio, the browser's storage and
// downloads. The page's script (site/zebrolux-page.js) is its other half.
#pragma once
#include <string>

namespace frontends::web {

// A scenario wrote a screenshot: the canvas shows that very frame now, and the page may take it.
void ScreenshotWritten(const std::string& path);

}  // namespace frontends::web
