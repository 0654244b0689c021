// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace test {

namespace {

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16. A zero mask gives 0
// instead of looping forever.
int MaskShift(unsigned long Mask) {
  int Shift = 0;
  while (Mask && !(Mask & 1)) {
    Mask >>= 1;
    ++Shift;
  }
  return Shift;
}

}  // namespace

// Opens and closes its own connection to Display on each call. If the connection, the attributes
// or the image fails, the result has width 0 and no pixels.
TScreenImage GrabScreen(const std::string& Display) {
  TScreenImage Image;
  ::Display* Connection = XOpenDisplay(Display.c_str());
  if (!Connection) return Image;
  const Window Root = DefaultRootWindow(Connection);
  XWindowAttributes Attributes;
  if (XGetWindowAttributes(Connection, Root, &Attributes)) {
    XImage* Got =
        XGetImage(Connection, Root, 0, 0, unsigned(Attributes.width), unsigned(Attributes.height), AllPlanes, ZPixmap);
    if (Got) {
      Image.Width = Got->width;
      Image.Height = Got->height;
      Image.Pixels.resize(std::size_t(Image.Width) * Image.Height);
      const int RedShift = MaskShift(Got->red_mask);
      const int GreenShift = MaskShift(Got->green_mask);
      const int BlueShift = MaskShift(Got->blue_mask);
      for (int Y = 0; Y < Image.Height; ++Y) {
        for (int X = 0; X < Image.Width; ++X) {
          const unsigned long P = XGetPixel(Got, X, Y);
          // Each channel is shifted down to bit 0 and cut to 8 bits. With masks 0xFF0000, 0xFF00
          // and 0xFF, a pixel comes out unchanged as 0x00RRGGBB.
          const std::uint32_t R = std::uint32_t((P & Got->red_mask) >> RedShift) & 0xFF;
          const std::uint32_t G = std::uint32_t((P & Got->green_mask) >> GreenShift) & 0xFF;
          const std::uint32_t B = std::uint32_t((P & Got->blue_mask) >> BlueShift) & 0xFF;
          Image.Pixels[std::size_t(Y) * Image.Width + X] = (R << 16) | (G << 8) | B;
        }
      }
      XDestroyImage(Got);
    }
  }
  XCloseDisplay(Connection);
  return Image;
}

TScreenImage GrabScreenWhen(const std::string& Display, const std::function<bool(const TScreenImage&)>& Accept,
                            std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    TScreenImage Image = GrabScreen(Display);
    // An empty grab (width 0) is never passed to Accept. Once the deadline passes, the last grab
    // is returned even if it is empty.
    if ((Image.Width > 0 && Accept(Image)) || std::chrono::steady_clock::now() >= Deadline) return Image;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace test
