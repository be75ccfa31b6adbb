// The fixture of the control tests: one QApplication, the library's own resources and a small test
// library written by the test itself (strings, menus, toolbars with generated strips, dialogs).
#pragma once

#include <unistd.h>

#include "platform/gui/tests/GuiTestApp.h"

#include "QnResources.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <fstream>
#include <string>

namespace uitest {

// Command ids of the test library.
constexpr uint32_t ID_OPEN = 38000, ID_CLOSE = 38001, ID_EXIT = 38002, ID_FIRST = 38010, ID_ZOOM = 38020,
                   ID_PAN = 38021, ID_LUT = 38022, ID_TILE = 38023, ID_SEND = 38030;
// Images of toolbar 204 in strip order: their fill colours.
inline QColor stripColor(int i) {
  static const QColor c[] = {QColor(200, 30, 30), QColor(30, 160, 30), QColor(30, 30, 200), QColor(200, 160, 0),
                             QColor(120, 0, 120), QColor(0, 120, 120)};
  return c[i % 6];
}

// A strip of n images of w x h, each a solid colour inside a light grey border of one pixel, with a
// black dot at (2, 2).
inline QImage makeStrip(int n, int w, int h, int first = 0) {
  QImage img(w * n, h, QImage::Format_RGB32);
  img.fill(QColor(192, 192, 192));
  QPainter p(&img);
  for (int i = 0; i < n; ++i) {
    p.fillRect(i * w + 1, 1, w - 2, h - 2, stripColor(first + i));
    p.fillRect(i * w + 2, 2, 1, 1, Qt::black);
  }
  return img;
}

inline const char* kTestLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<library name="UiTest">
  <string id="38000">Open a file&#10;Open</string>
  <string id="38001">Close the window&#10;Close</string>
  <string id="38002">Leave the program&#10;Exit</string>
  <string id="38020">Zoom the image&#10;Zoom</string>
  <string id="38021">Move the image&#10;Pan</string>
  <string id="38022">Colour table&#10;LUT</string>
  <string id="38023">Tile layout&#10;Tiles</string>
  <string id="38030">Send</string>
  <toolbar id="204" file="strip.png" width="16" height="15">
    <button id="38000"/><separator/><button id="38001"/><button id="38002"/>
  </toolbar>
  <toolbar id="205" file="strip2.png" width="16" height="15">
    <button id="38020"/><button id="38021"/><separator/><button id="38022"/><button id="38023"/><button id="38000"/>
  </toolbar>
  <menu id="400">
    <popup text="&amp;File">
      <item id="38000" text="&amp;Open...&#9;Ctrl+O"/>
      <item id="38001" text="&amp;Close" state="grayed"/>
      <separator/>
      <popup text="&amp;Recent">
        <item id="38010" text="&amp;First"/>
      </popup>
      <separator/>
      <item id="38002" text="E&amp;xit" state="default"/>
    </popup>
    <popup text="&amp;View">
      <item id="38020" text="&amp;Zoom" state="checked"/>
      <item id="38021" text="&amp;Pan"/>
      <item id="38022" text="&amp;LUT"/>
      <item id="38023" text="&amp;Tiles"/>
    </popup>
  </menu>
  <accelerators id="400"><key id="38020" key="Z"/><key id="38021" key="Ctrl+P"/></accelerators>
  <dialog id="700" caption="Contrast" width="90" height="60">
    <control id="7001" kind="edit" x="5" y="5" width="70" height="12"/>
    <control id="38030" kind="button" x="5" y="22" width="50" height="14" text="&amp;Send"/>
  </dialog>
  <dialog id="701" caption="Measure" width="100" height="40">
    <control id="7101" kind="static" x="5" y="5" width="90" height="10" text="Length 12 mm"/>
  </dialog>
</library>
)";

inline std::filesystem::path& libDir() {
  // Removed when the process ends.
  static struct Dir {
    std::filesystem::path path;
    ~Dir() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } d;
  return d.path;
}

// Loads the library's own resources, then the test library (written once per process).
inline void loadResources() {
  guiApp();
  auto& res = QnResources::instance();
  res.clear();
  if (libDir().empty()) {
    // One folder per process: ctest runs the cases of this file side by side.
    libDir() = qnzvtest::buildDir() / ("ui-test-res-" + std::to_string(getpid()));
    std::filesystem::create_directories(libDir());
    std::ofstream(libDir() / "UiTest.res.xml") << kTestLibrary;
    makeStrip(3, 16, 15).save(QString::fromStdString((libDir() / "strip.png").string()));
    makeStrip(5, 16, 15, 3).save(QString::fromStdString((libDir() / "strip2.png").string()));
  }
  QString error;
  ASSERT_TRUE(qnzvtest::addSourceResources("QnUIres", &error)) << error.toStdString();
  ASSERT_TRUE(res.addLibrary(QString::fromStdString((libDir() / "UiTest.res.xml").string()),
                             QString::fromStdString(libDir().string()), &error))
      << error.toStdString();
}

// The widget painted into an image of its size.
inline QImage grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace uitest
