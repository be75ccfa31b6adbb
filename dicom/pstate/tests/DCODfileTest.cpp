// Presentation-state files made by other DICOM tools, and real ones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DCODpresentationState.h"
#include "DClut.h"
#include "DCread.h"
#include "DCwrite.h"
#include "PstateFixtures.h"
#include "QnzvTest.h"

using namespace pstest;
namespace fs = std::filesystem;

namespace {

bool haveTool(const char* name) { return qnzvtest::haveTool(name); }

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body; inside
// a helper it would leave the helper and the test would run on. The macro ends without a
// semicolon, which the caller adds.
#define REQUIRE_TOOL(name) \
  if (!haveTool(name)) GTEST_SKIP() << name << " is not installed"

// The tool's output, with its error stream folded in, is captured and dropped. Success means an
// exit status of 0.
bool run(const std::string& command) {
  int status = 0;
  qnzvtest::runCommand(command + " 2>&1", &status);
  return status == 0;
}

// The single quotes keep a path with spaces one argument when the shell splits the command.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The first line of the reference dump for a path of tags ("0070,0001.0070,0002": an element of the
// items of a sequence), without the path; empty when there is none.
std::string dumpLine(const fs::path& file, const std::string& path) {
  // Rewrites the path in the form that the dump prints: "0070,0001.0070,0002" becomes
  // "(0070,0001).(0070,0002)".
  std::string prefix;
  size_t from = 0;
  for (;;) {
    size_t dot = path.find('.', from);
    if (!prefix.empty()) prefix += ".";
    prefix += "(" + path.substr(from, dot == std::string::npos ? std::string::npos : dot - from) + ")";
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // The tool is asked for the last tag alone, wherever it occurs in the file; +p puts the full
  // path before each hit, and the loop below picks the right one by that path.
  std::string leaf = path.substr(path.rfind('.') == std::string::npos ? 0 : path.rfind('.') + 1);
  std::string out = qnzvtest::runCommand("dcmdump -q +p +P " + leaf + " " + quoted(file) + " 2>/dev/null");
  size_t at = 0;
  while (at < out.size()) {
    size_t eol = out.find('\n', at);
    std::string line = out.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    // The space is part of the comparison, so "(0070,0001) " does not match a line for a nested
    // "(0070,0001).(0070,0002)". When a sequence has several items the paths are alike, and the
    // first item in the file wins.
    if (line.compare(0, prefix.size() + 1, prefix + " ") == 0) return line.substr(prefix.size() + 1);
    // The last line may lack its newline; without this stop, at would become npos + 1, which is 0,
    // and the scan would start over.
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  return {};
}

// The text between the brackets of that line.
std::string dumpValue(const fs::path& file, const std::string& path) {
  // Binary values are printed without brackets and an absent element gives an empty line; both
  // come back as an empty string. Use dumpNumber for the binary ones.
  std::string line = dumpLine(file, path);
  size_t open = line.find('[');
  size_t close = line.find(']', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

// The first number of that line (a binary value: "US 1903").
int dumpNumber(const fs::path& file, const std::string& path) {
  // Skips the two-letter type and the space after it: "US 1903" is read from its fourth character
  // and gives 1903. Of several values the first is taken. A line too short to hold a value, as for
  // an absent element, gives -1.
  std::string line = dumpLine(file, path);
  return line.size() > 3 ? std::atoi(line.c_str() + 3) : -1;
}

// An image read with the dataset model, for the attributes a state refers to.
struct ImageFile {
  Ctx ctx;
  explicit ImageFile(const fs::path& p) {
    DCsetPath(ctx.c, p.string().c_str());
    // EXPECT and not ASSERT, because ASSERT macros return from the function and cannot be used in
    // a constructor. A failed read is therefore reported, and the test goes on with whatever the
    // context holds.
    EXPECT_EQ(DCreadFile(ctx.c), DC_OK) << p;
  }
  std::string text(uint32_t tag) const {
    // An absent attribute becomes an empty string, as a std::string may not be built from a null
    // pointer.
    const char* t = DCgetTopText(ctx.r(), tag);
    return t ? t : "";
  }
};

// CT_small with a window, made into a state by the reference tool.
struct CtSmallState {
  // Must stay the first member: members are initialised in the order of declaration, and both
  // paths below are built from it.
  qnzvtest::TempDir dir;
  fs::path image = dir / "ct.dcm";
  fs::path state = dir / "ps.dcm";
  bool made = false;
  CtSmallState() {
    fs::path source = qnzvtest::pydicomFile("CT_small.dcm");
    // Without the sample made stays false. REQUIRE_CT_SMALL_STATE skips the test before it gets
    // here, so an unmade state there means that copying or a tool failed.
    if (source.empty()) return;
    fs::copy_file(source, image);
    // The window has to be in the image before the state is made, since +Vw takes the state's VOI
    // window from the image. With -nb dcmodify leaves no backup copy beside the file.
    made = run("dcmodify -nb -i '(0028,1050)=40' -i '(0028,1051)=400' " + quoted(image)) &&
           run("dcmpsmk +Vw " + quoted(image) + " " + quoted(state));
  }
};

// The order matters: the tools and the sample are checked before s is declared, because its
// constructor already runs them. Something not installed skips the test, while a tool that runs
// and fails makes it fail. It declares s in the caller's scope, so it can't be wrapped in a block.
#define REQUIRE_CT_SMALL_STATE(s)                                                   \
  REQUIRE_TOOL("dcmpsmk");                                                          \
  REQUIRE_TOOL("dcmodify");                                                         \
  QNZV_REQUIRE(!qnzvtest::pydicomFile("CT_small.dcm").empty(), "no CT_small");      \
  CtSmallState s;                                                                   \
  ASSERT_TRUE(s.made)

}  // namespace

TEST(DCODfile, StateOfCtSmallMadeByTheReferenceTool) {
  REQUIRE_CT_SMALL_STATE(made);
  ImageFile image(made.image);
  std::string uid = image.text(0x00080018);
  std::string series = image.text(0x0020000E);
  ASSERT_FALSE(uid.empty());

  DCODpresentationStateListMap index;
  // Made on the heap under a Ref because the index takes a reference of its own. The tests that
  // pass no index use a plain local instead.
  Ref<DCODpresentationState> ps(new DCODpresentationState());
  ASSERT_EQ(ps->readFile(made.state.string().c_str(), &index, series.c_str()), DC_OK);

  // The displayed area is filed under the image, not under "all".
  ASSERT_NE(ps->displayedAreas(), nullptr);
  DCODdisplayedArea* area = ps->displayedAreas()->find(uid);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(ps->displayedAreas()->find(DCOD_KEY_ALL), nullptr);
  // Compares pointers: a lookup by image and frame must hand out the very object filed under the
  // UID, not an equal one.
  EXPECT_EQ(ps->findDisplayedArea(uid.c_str(), 1), area);
  EXPECT_EQ(area->sizeMode, DCOD_SIZE_SCALE_TO_FIT);
  EXPECT_EQ(area->topLeft[0], 1);
  EXPECT_EQ(area->topLeft[1], 1);
  // Corners are column first, then row, and count from 1. The bottom right is thus the image's
  // Columns (0028,0011) and Rows (0028,0010) themselves, without subtracting 1.
  EXPECT_EQ(area->bottomRight[0], DCgetTopInt(image.ctx.r(), 0x00280011));
  EXPECT_EQ(area->bottomRight[1], DCgetTopInt(image.ctx.r(), 0x00280010));

  // The modality LUT is the image's rescale.
  ASSERT_NE(ps->modalityLut(), nullptr);
  EXPECT_FLOAT_EQ(ps->modalityLut()->slope, static_cast<float>(DCgetTopDouble(image.ctx.r(), 0x00281053)));
  EXPECT_FLOAT_EQ(ps->modalityLut()->intercept, static_cast<float>(DCgetTopDouble(image.ctx.r(), 0x00281052)));
  EXPECT_FLOAT_EQ(ps->modalityLut()->intercept, -1024);
  // The transform is given as slope and intercept, so there is no table.
  EXPECT_EQ(ps->modalityLut()->lut, nullptr);

  // The image's window, as the state's VOI.
  DCODvoiLut* voi = ps->findVoiLut(uid.c_str(), 0);
  ASSERT_NE(voi, nullptr);
  EXPECT_TRUE(voi->isValid());
  EXPECT_FLOAT_EQ(voi->windowCentre, 40);
  EXPECT_FLOAT_EQ(voi->windowWidth, 400);
  // The window belongs to the one image it was made from; another UID must not get it as a
  // default.
  EXPECT_EQ(ps->findVoiLut("1.2.3.4", 0), nullptr);

  ASSERT_NE(ps->presentationLut(), nullptr);
  EXPECT_FALSE(ps->presentationLut()->inverse);
  EXPECT_EQ(ps->orientation.get(), 0);
  // The label is the Content Label here; a Content Description would take its place, as the test
  // of the real states checks.
  EXPECT_EQ(ps->label, dumpValue(made.state, "0070,0080"));

  // Filed in the series' index under the image.
  DCODpresentationStateList* states = index.findStates(uid.c_str(), 1);
  ASSERT_NE(states, nullptr);
  ASSERT_EQ(states->size(), 1u);
  EXPECT_EQ(states->at(0), ps.get());
  // One reference is held by ps and one by the index.
  EXPECT_EQ(ps->refCount(), 2);
}

TEST(DCODfile, EditedRotationAndFlip) {
  REQUIRE_CT_SMALL_STATE(made);
  // The states tell rotation and flip together: 3 is a quarter turn alone and 7 the same turn with
  // the flip. A half turn with a horizontal flip is a vertical mirroring, state 2. 45 is not a
  // quarter turn and is passed over, which leaves the flip alone, state 1.
  struct Case {
    const char* rotation;
    const char* flip;
    int state;
  } cases[] = {{"90", "Y", 7}, {"90", "N", 3}, {"270", "Y", 6}, {"180", "Y", 2}, {"45", "Y", 1}};
  for (const auto& c : cases) {
    // Each case gets its own name, such as rot90Y.dcm, because copy_file fails when the target
    // exists.
    fs::path edited = made.dir / (std::string("rot") + c.rotation + c.flip + ".dcm");
    fs::copy_file(made.state, edited);
    ASSERT_TRUE(run(std::string("dcmodify -nb -i '(0070,0042)=") + c.rotation + "' -i '(0070,0041)=" + c.flip +
                    "' " + quoted(edited)));
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(edited.string().c_str()), DC_OK);
    EXPECT_EQ(ps.orientation.get(), c.state) << c.rotation << c.flip;
  }
}

TEST(DCODfile, EditedPresentationSizeModes) {
  REQUIRE_CT_SMALL_STATE(made);
  ImageFile image(made.image);
  std::string uid = image.text(0x00080018);
  // The second MAGNIFY case leaves the ratio out and expects the neutral factor 1, the same as the
  // modes that have none.
  struct Case {
    const char* mode;
    const char* ratio;  // null: none
    int sizeMode;
    float magnification;
  } cases[] = {
      {"SCALE TO FIT", nullptr, DCOD_SIZE_SCALE_TO_FIT, 1.0f},
      {"TRUE SIZE", nullptr, DCOD_SIZE_TRUE_SIZE, 1.0f},
      {"MAGNIFY", "2.5", DCOD_SIZE_MAGNIFY, 2.5f},
      {"MAGNIFY", nullptr, DCOD_SIZE_MAGNIFY, 1.0f},
  };
  // Files are numbered rather than named by mode, as MAGNIFY occurs twice and the other modes
  // contain spaces.
  int n = 0;
  for (const auto& c : cases) {
    fs::path edited = made.dir / ("mode" + std::to_string(n++) + ".dcm");
    fs::copy_file(made.state, edited);
    // The mode is already in the first item of the Displayed Area Selection Sequence, so -m
    // changes it in place; the ratio has to be inserted with -i.
    std::string edit = std::string("dcmodify -nb -m '(0070,005a)[0].(0070,0100)=") + c.mode + "'";
    if (c.ratio) edit += std::string(" -i '(0070,005a)[0].(0070,0103)=") + c.ratio + "'";
    ASSERT_TRUE(run(edit + " " + quoted(edited)));
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(edited.string().c_str()), DC_OK);
    DCODdisplayedArea* area = ps.findDisplayedArea(uid.c_str(), 0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->sizeMode, c.sizeMode) << c.mode;
    EXPECT_FLOAT_EQ(area->magnification, c.magnification) << c.mode;
    // The dumped text holds two spacings parted by a backslash, and stof stops there, so the first
    // is compared. On an empty text stof throws, so the state has to carry the spacing.
    EXPECT_FLOAT_EQ(area->pixelSpacing[0], std::stof(dumpValue(edited, "0070,005a.0070,0101")));
  }
}

namespace {

// A state written by the reference dump-to-file tool: every graphic type and annotation unit, text
// objects, the four shutter shapes and an overlay.
const char* kDump = R"((0008,0016) UI 1.2.840.10008.5.1.4.1.1.11.1
(0008,0018) UI 1.2.999.7.41.9.3
(0018,1600) CS RECTANGULAR\CIRCULAR\POLYGONAL\BITMAP
(0018,1602) IS 11
(0018,1604) IS 201
(0018,1606) IS 21
(0018,1608) IS 221
(0018,1610) IS 60\30
(0018,1612) IS 25
(0018,1620) IS 1\2\1\9\9\9\9\1
(0018,1622) US 4095
(0018,1623) US 24576
(0070,0001) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0008,1140) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0008,1150) UI 1.2.840.10008.5.1.4.1.1.2
(0008,1155) UI 1.2.999.7.41.9.50
(0008,1160) IS 0\2
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0070,0002) CS [GFX]
(0070,0008) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0070,0003) CS [PIXEL]
(0070,0004) CS [DISPLAY]
(0070,0006) ST [first\text]
(0070,0010) FL 1.5\2.5
(0070,0011) FL 100\50
(0070,0012) CS [LEFT]
(0070,0014) FL 0.25\0.75
(0070,0015) CS [Y]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0070,0003) CS [DISPLAY]
(0070,0006) ST [second]
(0070,0010) FL 0.1\0.2
(0070,0011) FL 0.3\0.4
(0070,0012) CS [CENTER]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0070,0009) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0070,0005) CS [PIXEL]
(0070,0020) US 2
(0070,0021) US 1
(0070,0022) FL 10\20
(0070,0023) CS [POINT]
(0070,0024) CS [N]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0070,0005) CS [DISPLAY]
(0070,0020) US 2
(0070,0021) US 3
(0070,0022) FL 0.1\0.1\0.5\0.5\0.9\0.1
(0070,0023) CS [POLYLINE]
(0070,0024) CS [Y]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0070,0005) CS [PIXEL]
(0070,0020) US 2
(0070,0021) US 4
(0070,0022) FL 1\1\2\4\3\9\4\16
(0070,0023) CS [INTERPOLATED]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0070,0005) CS [PIXEL]
(0070,0020) US 2
(0070,0021) US 2
(0070,0022) FL 50\50\60\50
(0070,0023) CS [CIRCLE]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0070,0005) CS [DISPLAY]
(0070,0020) US 2
(0070,0021) US 4
(0070,0022) FL 0.2\0.5\0.8\0.5\0.5\0.3\0.5\0.7
(0070,0023) CS [ELLIPSE]
(0070,0024) CS [Y]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0070,0005) CS [PIXEL]
(0070,0020) US 2
(0070,0021) US 9
(0070,0022) FL 1\2\3\4
(0070,0023) CS [POLYLINE]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0070,0060) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0070,0002) CS [GFX]
(0070,0062) IS 2
(0070,0066) US 32768
(0070,0067) US 65535\0\128
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0070,0080) CS [EVERYTHING]
(6000,0010) US 4
(6000,0011) US 4
(6000,0050) SS 1\1
(6000,0100) US 1
(6000,0102) US 0
(6000,1001) CS [GFX]
(6000,3000) OW 0f0f\f0f0
)";

// Turns a text dump into a DICOM file in a directory of its own. Check made before reading the
// file, since a failed dump2dcm is reported nowhere else.
struct DumpState {
  qnzvtest::TempDir dir;
  fs::path file = dir / "all.dcm";
  bool made = false;
  explicit DumpState(const std::string& dump = kDump, const char* options = "") {
    qnzvtest::writeFile(dir / "all.txt", dump);
    // The options go in unquoted, so an empty string adds no argument and a switch such as +ti is
    // taken as one.
    made = run(std::string("dump2dcm ") + options + " " + quoted(dir / "all.txt") + " " + quoted(file));
  }
};

// Must equal the Referenced SOP Instance UID (0008,1155) in kDump, and the one in the malformed
// dump further down.
constexpr const char* kDumpImage = "1.2.999.7.41.9.50";

}  // namespace

TEST(DCODfile, EveryObjectKindRoundTripsFromTheDumpTool) {
  REQUIRE_TOOL("dump2dcm");
  // +ti writes implicit VR little endian and +tb explicit VR big endian. The objects read must be
  // the same however the file encodes its types and byte order.
  for (const char* options : {"", "+ti", "+tb"}) {
    SCOPED_TRACE(options);
    DumpState made(kDump, options);
    ASSERT_TRUE(made.made);
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(made.file.string().c_str()), DC_OK);
    EXPECT_EQ(ps.label, "EVERYTHING");

    // Frame 0 files nothing; frame 2 gets the annotation.
    EXPECT_EQ(ps.findAnnotations(kDumpImage, 0), nullptr);
    DCODgraphicAnnotationList* list = ps.findAnnotations(kDumpImage, 2);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    const DCODgraphicAnnotation* ann = *list->begin();
    EXPECT_EQ(ann->getLayerName(), "GFX");

    ASSERT_EQ(ann->textObjects().size(), 2u);
    const DCODtextObject* t1 = ann->textObjects().at(0);
    EXPECT_EQ(t1->boundingBoxUnits, DCOD_UNITS_PIXEL);
    EXPECT_EQ(t1->anchorPointUnits, DCOD_UNITS_DISPLAY);
    // In an ST value the backslash is an ordinary character, so the text must come through whole
    // and not be cut into two values.
    EXPECT_EQ(t1->text, "first\\text");
    EXPECT_FLOAT_EQ(t1->boxTopLeft[0], 1.5f);
    EXPECT_FLOAT_EQ(t1->boxTopLeft[1], 2.5f);
    EXPECT_FLOAT_EQ(t1->boxBottomRight[0], 100);
    EXPECT_FLOAT_EQ(t1->boxBottomRight[1], 50);
    EXPECT_EQ(t1->justification, DCOD_JUSTIFY_LEFT);
    EXPECT_FLOAT_EQ(t1->anchorPoint[0], 0.25f);
    EXPECT_FLOAT_EQ(t1->anchorPoint[1], 0.75f);
    EXPECT_TRUE(t1->anchorPointVisible);
    const DCODtextObject* t2 = ann->textObjects().at(1);
    EXPECT_EQ(t2->boundingBoxUnits, DCOD_UNITS_DISPLAY);
    // The second text has no anchor units and no visibility flag in the dump; these are the
    // defaults for them.
    EXPECT_EQ(t2->anchorPointUnits, DCOD_UNITS_NONE);
    EXPECT_EQ(t2->justification, DCOD_JUSTIFY_CENTER);
    EXPECT_FALSE(t2->anchorPointVisible);

    // What each shape needs differs: a circle is its centre and a point on the rim, so 50,50 and
    // 60,50 give a radius of 10, and an ellipse is the ends of its two axes. The interpolated
    // graphic and the circle have no fill flag in the dump, which must read as not filled.
    struct Expected {
      int32_t type, units, points;
      bool filled;
      std::vector<float> data;
    } expected[] = {
        {DCOD_GRAPHIC_POINT, DCOD_UNITS_PIXEL, 1, false, {10, 20}},
        {DCOD_GRAPHIC_POLYLINE, DCOD_UNITS_DISPLAY, 3, true, {0.1f, 0.1f, 0.5f, 0.5f, 0.9f, 0.1f}},
        {DCOD_GRAPHIC_INTERPOLATED, DCOD_UNITS_PIXEL, 4, false, {1, 1, 2, 4, 3, 9, 4, 16}},
        {DCOD_GRAPHIC_CIRCLE, DCOD_UNITS_PIXEL, 2, false, {50, 50, 60, 50}},
        {DCOD_GRAPHIC_ELLIPSE, DCOD_UNITS_DISPLAY, 4, true, {0.2f, 0.5f, 0.8f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f}},
    };
    // The polyline of 9 points with 2 in its data is left out.
    ASSERT_EQ(ann->graphicObjects().size(), std::size(expected));
    // The graphic left out is the last one in the dump, so the positions of the others still match
    // those of expected.
    for (size_t i = 0; i < std::size(expected); ++i) {
      const DCODgraphicObject* g = ann->graphicObjects().at(i);
      const Expected& e = expected[i];
      EXPECT_EQ(g->type, e.type) << i;
      EXPECT_EQ(g->units, e.units) << i;
      EXPECT_EQ(g->filled, e.filled) << i;
      // Both counts are asserted first, because the loop below indexes points by the size of the
      // expected data. For the polyline, 3 points go with 6 floats.
      ASSERT_EQ(g->pointCount, e.points) << i;
      ASSERT_EQ(g->points.size(), e.data.size());
      for (size_t k = 0; k < e.data.size(); ++k) EXPECT_FLOAT_EQ(g->points[k], e.data[k]) << i << " " << k;
    }

    DCODgraphicLayer* layer = ps.findLayer("GFX");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->order, 2);
    EXPECT_EQ(layer->grey, 32768);
    // Colours stay 16-bit as in the file: 65535\0\128 is not scaled down to bytes.
    EXPECT_EQ(layer->rgb[0], 65535);
    EXPECT_EQ(layer->rgb[1], 0);
    EXPECT_EQ(layer->rgb[2], 128);

    ASSERT_EQ(ps.shutters.size(), 4u);
    // The shutters keep the order of the shapes in (0018,1600), which is why they can be checked
    // by position.
    const DCODshutter& r = ps.shutters[0];
    EXPECT_EQ(r.shape, DCOD_SHUTTER_RECTANGULAR);
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.right, 201);
    EXPECT_EQ(r.upper, 21);
    EXPECT_EQ(r.lower, 221);
    const DCODshutter& c = ps.shutters[1];
    EXPECT_EQ(c.shape, DCOD_SHUTTER_CIRCULAR);
    // The centre is written row first, 60\30, the other way round from the column-first corners of
    // a displayed area.
    EXPECT_EQ(c.centreRow, 60);
    EXPECT_EQ(c.centreColumn, 30);
    EXPECT_EQ(c.radius, 25);
    const DCODshutter& p = ps.shutters[2];
    EXPECT_EQ(p.shape, DCOD_SHUTTER_POLYGONAL);
    // Eight numbers make four vertices, each a row and a column, kept in the order of the file.
    EXPECT_EQ(p.vertexCount, 4);
    EXPECT_EQ(p.vertices, (std::vector<int16_t>{1, 2, 1, 9, 9, 9, 9, 1}));
    const DCODshutter& b = ps.shutters[3];
    // BITMAP gets no shape of its own here; it is known by the overlay group it points to. The
    // dump's 24576 is 0x6000, the group of the overlay checked below.
    EXPECT_EQ(b.shape, DCOD_SHUTTER_UNKNOWN);
    EXPECT_EQ(b.overlayGroup, 0x6000);
    // The file has one presentation value, (0018,1622), and each shutter gets a copy.
    for (const DCODshutter& s : ps.shutters) EXPECT_EQ(s.presentationValue, 4095);

    ASSERT_EQ(ps.overlays().size(), 1u);
    const DCODpresentationStateOvr* o = ps.overlays().at(0);
    EXPECT_EQ(o->layerName, "GFX");
    // 4 rows of 4 one-bit pixels are 16 bits, so 2 bytes. The second word of the dump, f0f0, lies
    // beyond the plane and is not kept.
    ASSERT_EQ(o->byteCount(), 2);
    // OW words 0f0f and f0f0 in file order, whatever the byte order of the file.
    EXPECT_EQ(o->bitmap[0], 0x0F);
    EXPECT_EQ(o->bitmap[1], 0x0F);
  }
}

TEST(DCODfile, TruncatedGraphicDataFailsCleanly) {
  REQUIRE_TOOL("dump2dcm");
  DumpState made;
  ASSERT_TRUE(made.made);
  std::string bytes = qnzvtest::readFile(made.file);
  // The Graphic Data of the interpolated graphic: 8 floats from 1.0.
  std::string tag("\x70\x00\x22\x00", 4);
  // The pattern is the tag in little endian order followed by its VR, so it relies on the file
  // being written with explicit VR. The first hit is the point, the second the polyline and the
  // third the interpolated graphic.
  size_t at = bytes.find(tag + "FL");
  ASSERT_NE(at, std::string::npos);
  at = bytes.find(tag + "FL", at + 1);
  at = bytes.find(tag + "FL", at + 1);
  ASSERT_NE(at, std::string::npos);
  // The cuts fall in the middle of the tag, right after the 8-byte header (4 of tag, 2 of VR, 2 of
  // length) with no value left, and 13 bytes into the 32 of the value, one byte into the fourth
  // float.
  for (size_t cut : {at + 2, at + 8, at + 8 + 13}) {
    fs::path file = made.dir / ("cut" + std::to_string(cut) + ".dcm");
    qnzvtest::writeFile(file, bytes.substr(0, cut));
    DCODpresentationState ps;
    int st = ps.readFile(file.string().c_str());
    EXPECT_NE(st, DC_OK) << cut;
    // The shutters come before the cut in the file, yet they must be absent too: a failed read
    // leaves nothing half filled in the state.
    EXPECT_EQ(ps.annotations(), nullptr) << cut;
    EXPECT_TRUE(ps.shutters.empty());
  }
  // A path that can't be opened and a path that isn't given are told apart. The same object is
  // used for each call, so a failed read must not spoil the next.
  DCODpresentationState missing;
  EXPECT_EQ(missing.readFile((made.dir / "none.dcm").string().c_str()), DC_CANNOT_OPEN);
  EXPECT_EQ(missing.readFile(""), DC_BAD_ARGUMENT);
  EXPECT_EQ(missing.readFile(nullptr), DC_BAD_ARGUMENT);
}

TEST(DCODfile, MalformedReferencedImageSequence) {
  REQUIRE_TOOL("dump2dcm");
  // A Referenced Image Sequence written as a UID, and one whose item lacks its UID.
  std::string dump = R"((0008,0016) UI 1.2.840.10008.5.1.4.1.1.11.1
(0008,0018) UI 1.2.999.7.41.9.4
(0070,0001) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0008,1140) UI 1.2.999.7.41.9.50
(0070,0002) CS [A]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e000) na (Item with undefined length)
(0008,1140) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0008,1160) IS 1
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0070,0002) CS [B]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0070,005a) SQ (Sequence with undefined length)
(fffe,e000) na (Item with undefined length)
(0008,1140) UI 1.2.999.7.41.9.50
(0070,0100) CS [TRUE SIZE]
(fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
)";
  DumpState made(dump);
  ASSERT_TRUE(made.made);
  DCODpresentationState ps;
  // Faults confined to a reference do not fail the file: the items concerned are dropped and the
  // rest is read.
  ASSERT_EQ(ps.readFile(made.file.string().c_str()), DC_OK);
  EXPECT_EQ(ps.findAnnotations(kDumpImage, 0), nullptr);
  // A broken reference must not be taken for a missing one, or an annotation meant for one image
  // would be shown on each image.
  EXPECT_EQ(ps.findAnnotations("all", 0), nullptr);
  // A displayed area filed for all images would be found under this UID as well, so null shows
  // that it was not filed there either.
  EXPECT_EQ(ps.findDisplayedArea(kDumpImage, 0), nullptr);

  // An implicit-syntax sequence whose item header is garbage.
  std::string bad = made.dir.path().string() + "/garbage.dcm";
  std::string body;
  // Low byte first: 0x1140 becomes the bytes 40 11. le32 puts the low half first in the same way.
  auto le16 = [](uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
  // Where the item tag (FFFE,E000) should stand, the 8 bytes of the sequence hold the tag
  // (1234,5678) with length 0. The lengths around it are right: inner is 16 bytes and the item
  // with its own header 24, so the garbage is the one thing wrong.
  std::string inner = le16(0x0008) + le16(0x1140) + le32(8) + le16(0x1234) + le16(0x5678) + le32(0);
  std::string annItem = le16(0xFFFE) + le16(0xE000) + le32(static_cast<uint32_t>(inner.size())) + inner;
  body = le16(0x0070) + le16(0x0001) + le32(static_cast<uint32_t>(annItem.size())) + annItem;
  // Written as a bare data set, with no preamble and no file meta group, so the reader has to work
  // out the syntax by itself.
  qnzvtest::writeFile(bad, body);
  DCODpresentationState other;
  int st = other.readFile(bad.c_str());
  // Refusing the file and reading it without the annotation are both accepted; filing the
  // annotation for all images is not.
  if (st == DC_OK) {
    EXPECT_EQ(other.findAnnotations("all", 0), nullptr);
  }
}

TEST(DCODfile, RealStatesAgreeWithTheReferenceDump) {
  fs::path dir = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(dir);
  REQUIRE_TOOL("dcmdump");
  fs::path pstate = dir / "pstate";
  for (const char* name : {"CT_small_GSPS_dcmpsmk.dcm", "GSPS_text_graphics_noimage.dcm", "PR000000.dcm"}) {
    SCOPED_TRACE(name);
    fs::path file = pstate / name;
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(file.string().c_str()), DC_OK);
    std::string description = dumpValue(file, "0070,0081");
    // The description is preferred as label, and the Content Label stands in when it is absent or
    // empty.
    EXPECT_EQ(ps.label, description.empty() ? dumpValue(file, "0070,0080") : description);
    ASSERT_NE(ps.modalityLut(), nullptr);
    ASSERT_NE(ps.presentationLut(), nullptr);
    // When (2050,0020) is absent the dump gives an empty string, so the state is expected not to
    // be inverse.
    EXPECT_EQ(ps.presentationLut()->inverse, dumpValue(file, "2050,0020") == "INVERSE");
  }

  {
    // Annotations, a layer and a displayed area for one image.
    fs::path file = pstate / "GSPS_text_graphics_noimage.dcm";
    std::string uid = dumpValue(file, "0070,0001.0008,1140.0008,1155");
    ASSERT_FALSE(uid.empty());
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(file.string().c_str()), DC_OK);
    DCODgraphicAnnotationList* list = ps.findAnnotations(uid.c_str(), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    const DCODgraphicAnnotation* ann = *list->begin();
    EXPECT_EQ(ann->getLayerName(), dumpValue(file, "0070,0001.0070,0002"));
    EXPECT_EQ(ann->textObjects().size(), 4u);
    // dumpValue returns the first match in the file, so it has to be compared with the first text
    // object.
    EXPECT_EQ(ann->textObjects().at(0)->text, dumpValue(file, "0070,0001.0070,0008.0070,0006"));
    EXPECT_EQ(ann->textObjects().at(0)->justification, DCOD_JUSTIFY_CENTER);
    EXPECT_TRUE(ann->textObjects().at(0)->anchorPointVisible);
    ASSERT_EQ(ann->graphicObjects().size(), 2u);
    const DCODgraphicObject* g = ann->graphicObjects().at(0);
    EXPECT_EQ(g->type, DCOD_GRAPHIC_POLYLINE);
    // The number of points is binary and printed without brackets, hence dumpNumber.
    EXPECT_EQ(g->pointCount, dumpNumber(file, "0070,0001.0070,0009.0070,0021"));
    EXPECT_FLOAT_EQ(g->points[0], 1617);
    EXPECT_FLOAT_EQ(g->points[1], 256);
    DCODgraphicLayer* layer = ps.findLayer(ann->getLayerName().c_str());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->grey, 4095);
    EXPECT_EQ(layer->rgb[0], 0xFFFF);
    DCODdisplayedArea* area = ps.findDisplayedArea(uid.c_str(), 0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->bottomRight[0], 2516);
    EXPECT_EQ(area->bottomRight[1], 3023);
    EXPECT_FLOAT_EQ(area->pixelSpacing[0], 0.139f);
  }
  {
    // An implicit-syntax state whose parts apply to every image.
    fs::path file = pstate / "PR000000.dcm";
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(file.string().c_str()), DC_OK);
    // "any" is no UID in the file: the lookup must fall back to what is filed for all images.
    // Annotations are asked for below under the key "all" itself.
    DCODvoiLut* voi = ps.findVoiLut("any", 1);
    ASSERT_NE(voi, nullptr);
    EXPECT_FLOAT_EQ(voi->windowCentre, 2048);
    EXPECT_FLOAT_EQ(voi->windowWidth, 4096);
    DCODgraphicAnnotationList* list = ps.findAnnotations("all", 0);
    ASSERT_NE(list, nullptr);
    const DCODgraphicAnnotation* ann = *list->begin();
    ASSERT_EQ(ann->graphicObjects().size(), 1u);
    EXPECT_EQ(ann->graphicObjects().at(0)->type, DCOD_GRAPHIC_ELLIPSE);
    EXPECT_EQ(ann->graphicObjects().at(0)->pointCount, 4);
    EXPECT_EQ(ann->textObjects().at(0)->justification, DCOD_JUSTIFY_LEFT);
    EXPECT_EQ(ps.findLayer(ann->getLayerName().c_str())->order, 0);
    EXPECT_EQ(ps.findDisplayedArea("any", 0)->aspectRatio[0], 1);
  }
}

// An overlay plane above the size that the file reader keeps in memory is read from the file.
TEST(DCODfile, LargeOverlayStaysInTheFileAndIsReadFromThere) {
  const int32_t rows = 9000, columns = 9400;  // 10.6 MB of bits
  // Adding 7 rounds up to whole bytes; here 84,600,000 bits divide evenly into 10,575,000 bytes.
  // The cast makes the product 64-bit, so larger dimensions would not overflow.
  const int64_t bytes = (static_cast<int64_t>(rows) * columns + 7) / 8;
  // If the threshold is ever raised above this size, the test stops here instead of passing
  // without having read a plane from the file.
  ASSERT_GT(bytes, DC_DEFERRED_THRESHOLD);
  std::vector<uint8_t> plane(static_cast<size_t>(bytes));
  // Multiplying by 7 runs through all 256 byte values, and the shift adds 1 after every 512 bytes:
  // byte 0 is 0 and byte 512 is 1. A block read from the wrong offset therefore shows up, which a
  // plainly repeating pattern could hide.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  qnzvtest::TempDir dir;
  // Explicit VR in little and in big endian. In the second the 16-bit words of OW data lie in the
  // file with their bytes swapped, so a plane fetched later from the file needs the same swap as
  // one read at once.
  for (const char* syntax : {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2"}) {
    SCOPED_TRACE(syntax);
    fs::path file = dir / (std::string("ovl") + syntax + ".dcm");
    {
      // The block ends the writing context before the file is read, so the state can take its data
      // from nowhere but the file.
      Ctx ctx;
      identify(ctx.c);
      // The syntax has to be in the data set before DCsetFileMeta and DCwriteFile, as it decides
      // how the file is encoded.
      DCaddText(ctx.r(), 0x00020010, syntax);
      DCaddInt(ctx.r(), 0x60000010, rows);
      DCaddInt(ctx.r(), 0x60000011, columns);
      // The origin has two values, row and column, added with one call each.
      DCaddInt(ctx.r(), 0x60000050, 1);
      DCaddInt(ctx.r(), 0x60000050, 1);
      DCaddInt(ctx.r(), 0x60000100, 1);
      DCaddInt(ctx.r(), 0x60000102, 0);
      DCaddText(ctx.r(), 0x60001001, "BIG");
      DCelement* data = DCnewElement(ctx.r(), 0x6000, 0x3000);
      data->vr = DC_VR_OW;
      DCelementAddBytes(data, plane.data(), bytes);
      ASSERT_EQ(DCsetFileMeta(ctx.c), DC_OK);
      ASSERT_EQ(DCsetPath(ctx.c, file.string().c_str()), DC_OK);
      ASSERT_EQ(DCwriteFile(ctx.c), DC_OK);
    }
    DCODpresentationState ps;
    ASSERT_EQ(ps.readFile(file.string().c_str()), DC_OK);
    ASSERT_EQ(ps.overlays().size(), 1u);
    const DCODpresentationStateOvr* o = ps.overlays().at(0);
    EXPECT_EQ(o->rows, rows);
    EXPECT_EQ(o->columns, columns);
    ASSERT_EQ(o->byteCount(), bytes);
    // Compared inside EXPECT_TRUE, so a mismatch reports a failed condition without printing from
    // two vectors of 10 MB.
    EXPECT_TRUE(o->bitmap == plane);
  }
}
