// Cutting lines into literals and tokens, the token grammar, value formatting, and the evaluation of
// IoN, Var and Tag tokens against real files (known answers from dcmdump).
#include <gtest/gtest.h>

#include <cstdio>

#include "BAtext.h"
#include "InfoTestSupport.h"
#include "ZVinfoLine.h"
#include "QnResources.h"
#include "QnUIappConfig.h"
#include "ZVinfoText.h"
#include "ZVwindowLevel.h"

namespace {

// Parses one line and evaluates it through a new ZVinfoSource, so no value computed for one call
// is carried into the next. Tests rely on this when they change the context between two calls with
// the same line.
std::string eval(const std::string& line, ZVinfoContext* ctx) {
  ZVinfoLine l;
  EXPECT_TRUE(l.Parse(line));
  ZVinfoSource source(ctx);
  return l.Evaluate(source);
}

// The C library's "%.3f" of a number dcmdump shows (the "C" locale is the process's in the tests).
std::string fixed3(const std::string& text) {
  double v = 0;
  EXPECT_TRUE(BAparseDouble(text, v)) << text;
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

}  // namespace

// The parts of a token have a fixed order: "#", a prefix in brackets, the kind with its name, a
// format starting with "%", a suffix in brackets. In a prefix "\]" stands for a bracket, while a
// backslash before another character stays as it is. The kinds and names are case sensitive.
TEST(InfoToken, GrammarTable) {
  ttest::ensureApp();
  // Rows that must be refused give only the text and false. The remaining fields are zero or null
  // and are not looked at.
  struct Case {
    const char* text;
    bool ok;
    int kind;
    const char* prefix;
    const char* suffix;
    const char* format;
    int hide;
  } cases[] = {
      {"$$", false},
      {"$#$", false},
      {"$#V$", false},
      {"$[Zoom: ]#VarZoomFactor$", false},  // "#" must come first
      {"$#[Zoom ]VarZoomFactor%.1f[ x]$", true, ZV_TOKEN_VAR, "Zoom ", " x", "%.1f", 1},
      {"$[a\\]b]VarModality$", true, ZV_TOKEN_VAR, "a]b", "", "", 0},
      {"$[a\\b]VarModality$", true, ZV_TOKEN_VAR, "a\\b", "", "", 0},
      {"$[ab]Var$", false},
      {"$[abVarModality$", false},  // the prefix never closes
      {"$VarModality[ x]%s$", false},
      {"$VarModality%s[ x]$", true, ZV_TOKEN_VAR, "", " x", "%s", 0},
      {"$Va[x]$", false},  // the suffix's "[" leaves no room for a kind
      {"$ioNfamilyName$", false},
      {"$IoNfamilyName$", true, ZV_TOKEN_ION, "", "", "", 0},
      {"$IoNnoSuchItem$", false},
      {"$VarUnknown$", false},
      {"$varModality$", false},
      {"$VarNoSuchVar$", false},
      {"$Tag00100010$", true, ZV_TOKEN_TAG, "", "", "", 0},
      {"$Tag00080008_3$", true, ZV_TOKEN_TAG, "", "", "", 0},
      {"$Tag00100010_0$", false},
      {"$Tag00100010_x$", false},
      {"$Tag0010001$", false},
      {"$Tag001000100$", false},
      {"$Tag0010001G$", false},
      {"$TagFFFFFFFF$", false},
      {"$Xyz00100010$", false},
      {"VarModality", false},
  };
  for (const Case& c : cases) {
    ZVinfoToken t;
    EXPECT_EQ(t.Parse(c.text), c.ok) << c.text;
    if (!c.ok) {
      // A refused token must report no kind, even if Parse had already read part of it.
      EXPECT_EQ(t.kind, ZV_TOKEN_NONE) << c.text;
      continue;
    }
    EXPECT_EQ(t.kind, c.kind) << c.text;
    EXPECT_EQ(t.prefix, c.prefix) << c.text;
    EXPECT_EQ(t.suffix, c.suffix) << c.text;
    EXPECT_EQ(t.format, c.format) << c.text;
    EXPECT_EQ(t.hideWhenEmpty, c.hide) << c.text;
  }
  ZVinfoToken tag;
  // The number after the underscore selects one value of a multi-valued tag. Counting starts at 1,
  // which is why "_0" is refused in the table above.
  ASSERT_TRUE(tag.Parse("$Tag00080008_3$"));
  EXPECT_EQ(tag.tag, 0x00080008);
  EXPECT_EQ(tag.occurrence, 3);
  ZVinfoToken var;
  // The trailing 2 belongs to the variable's name and is not an occurrence. Ids are compared as
  // plain numbers, so renumbering the variables would show up here.
  ASSERT_TRUE(var.Parse("$VarPatientAge2$"));
  EXPECT_EQ(var.id, 37);
  ASSERT_TRUE(var.Parse("$VarCurPage$"));
  EXPECT_EQ(var.id, 1);
}

// There is one literal more than there are tokens: literal i stands before token i, and the last
// one closes the line, with empty strings where nothing lies between. In "$abc$$VarModality$" the
// failed "$abc$" uses up two dollar signs as text, and the third opens the token. With a single
// dollar sign in the middle, none is left to open it.
TEST(InfoLine, CutsLiteralsAndTokens) {
  ttest::ensureApp();
  struct Case {
    const char* text;
    std::vector<std::string> literals;
    size_t tokens;
  } cases[] = {
      {"Im $VarImageNumber$/$VarNumberOfImages$", {"Im ", "/", ""}, 2},
      // A failed token gives back its closing "$" as text; it never opens the next token.
      {"$abc$IoNfamilyName$", {"$abc$IoNfamilyName$"}, 0},
      {"$abc$VarModality$", {"$abc$VarModality$"}, 0},
      {"$abc$$VarModality$", {"$abc$", ""}, 1},
      {"a $ b", {"a $ b"}, 0},
      {"", {""}, 0},
      {"no tokens", {"no tokens"}, 0},
      {"$VarModality$$VarZoomFactor$", {"", "", ""}, 2},
      {"x $$ y", {"x $$ y"}, 0},
  };
  for (const Case& c : cases) {
    ZVinfoLine l;
    ASSERT_TRUE(l.Parse(c.text));
    // The source text is kept unchanged beside the pieces cut from it.
    EXPECT_EQ(l.Text(), c.text);
    EXPECT_EQ(l.Literals(), c.literals) << c.text;
    EXPECT_EQ(l.Tokens().size(), c.tokens) << c.text;
  }
}

// A format passes when it holds exactly one conversion that fits the value's kind, with flags,
// width, precision and plain text allowed around it, and "%%" counting as text. Stars, length
// modifiers, positional arguments, "%n" and a second conversion are refused, because printf would
// then expect arguments other than the one value supplied.
TEST(InfoToken, FormatsAreOneConversionOfTheValuesKind) {
  struct Case {
    const char* format;
    ZVvalueKind kind;
    bool safe;
  } cases[] = {
      {"%d", ZV_KIND_INT, true},        {"%05d", ZV_KIND_INT, true},     {"%-+8x", ZV_KIND_INT, true},
      {"%d px", ZV_KIND_INT, true},     {"%d%%", ZV_KIND_INT, true},     {"%.1f", ZV_KIND_FLOAT, true},
      {"%08.2e", ZV_KIND_FLOAT, true},  {"%g mm", ZV_KIND_FLOAT, true},  {"%s", ZV_KIND_STRING, true},
      {"%-20.5s", ZV_KIND_STRING, true},
      {"%n", ZV_KIND_INT, false},       {"%d%n", ZV_KIND_INT, false},    {"%*d", ZV_KIND_INT, false},
      {"%.*f", ZV_KIND_FLOAT, false},   {"%d%d", ZV_KIND_INT, false},    {"%f %s", ZV_KIND_FLOAT, false},
      {"%s", ZV_KIND_INT, false},       {"%d", ZV_KIND_FLOAT, false},    {"%f", ZV_KIND_STRING, false},
      {"%ld", ZV_KIND_INT, false},      {"%lf", ZV_KIND_FLOAT, false},   {"%", ZV_KIND_INT, false},
      {"%5", ZV_KIND_INT, false},       {"d", ZV_KIND_INT, false},       {"", ZV_KIND_STRING, false},
      {"%s%", ZV_KIND_STRING, false},   {"%1$d", ZV_KIND_INT, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ZVformatIsSafe(c.format, c.kind), c.safe) << c.format;
}

TEST(InfoToken, FormattingAndTheHideRule) {
  ttest::ensureApp();
  ttest::TestContext ctx;
  struct Case {
    const char* line;
    double zoom;
    const char* expected;
  } cases[] = {
      {"$#VarZoomFactor$", 0, ""},
      {"$VarZoomFactor$", 0, "0.000"},
      {"$#[Zoom ]VarZoomFactor%.1f[ x]$", 2, "Zoom 2.0 x"},
      {"$#[Zoom ]VarZoomFactor%.1f[ x]$", 0, ""},
      {"$[Zoom ]VarZoomFactor%.1f[ x]$", 0, "Zoom 0.0 x"},
      {"z=$VarZoomFactor%08.2f$", 1.5, "z=00001.50"},
      // Refused formats fall back to the default one.
      {"$VarZoomFactor%n$", 2, "2.000"},
      {"$VarZoomFactor%*f$", 2, "2.000"},
      {"$VarZoomFactor%f%f$", 2, "2.000"},
      {"$VarZoomFactor%d$", 2, "2.000"},
      {"$VarZoomFactor%s$", 2, "2.000"},
      {"$VarZoomFactor%.2f%n$", 2, "2.000"},
  };
  for (const Case& c : cases) {
    // One context serves all cases. The new zoom is seen because eval() makes a new source each
    // time.
    ctx.zoom = c.zoom;
    EXPECT_EQ(eval(c.line, &ctx), c.expected) << c.line;
  }
}

TEST(InfoToken, ImageNumberCustomTextAndStoredValues) {
  ttest::ensureApp();
  ttest::TestContext ctx;
  // The frame index is appended after a colon when it is not 0, so 12 and 3 give "12:3". An image
  // number of 0 gives an empty text whatever the frame index is.
  struct Case {
    int number, frame;
    const char* expected;
  } cases[] = {{12, 0, "12"}, {12, 3, "12:3"}, {0, 3, ""}, {1, 0, "1"}};
  for (const Case& c : cases) {
    ctx.imageNumber = c.number;
    ctx.frameIndex = c.frame;
    EXPECT_EQ(eval("$VarImageNumber$", &ctx), c.expected);
  }
  // The brackets lie outside the token, so they remain and make an empty result or padding
  // visible.
  EXPECT_EQ(eval("[$#VarCustomString$]", &ctx), "[]");
  ctx.hasCustom = true;
  ctx.custom = "Note";
  // "%-6s" pads on the right to six characters, which adds two spaces after "Note".
  EXPECT_EQ(eval("[$VarCustomString%-6s$]", &ctx), "[Note  ]");
  // Without a frame the frame's values are empty; without a context nothing is computed.
  EXPECT_EQ(eval("$VarNbColumnsXLines$|$VarModality$|$VarCurPage$", &ctx), "||");
  ctx.tomo = 2;
  EXPECT_EQ(eval("$VarTomoOrientationShort$", &ctx), "SAG");
  EXPECT_FALSE(eval("$VarTomoOrientation$", &ctx).empty());
  ZVinfoLine l;
  ASSERT_TRUE(l.Parse("$VarPixelType$"));
  // This source has no context. A value set by id beforehand is taken as it is, so a caller can
  // supply texts without any frame.
  ZVinfoSource none;
  none.SetValue(VarPixelType, "stored");
  EXPECT_EQ(l.Evaluate(none), "stored");
}

// The expected texts are built from the object's own getters and the shared number formatting, so
// the test checks which value each variable picks and not how it is rounded.
TEST(InfoToken, WindowLevelVars) {
  ttest::ensureApp();
  ttest::TestContext ctx;
  ZVwindowLevel* wl = new ZVwindowLevel();
  wl->SetDefaultRange(-1024, 3071);
  wl->SetCenterWidth(40, 400);
  ctx.windowLevel = wl;
  const std::string w = ZVwindowLevelFormatValue(wl->GetWidth());
  const std::string c = ZVwindowLevelFormatValue(wl->GetCenter());
  EXPECT_EQ(eval("$VarWindowWidth$/$VarWindowCenter$", &ctx), w + "/" + c);
  EXPECT_EQ(eval("$VarWindowLevels$", &ctx),
            QnResFormat(6333, QString::fromStdString(w), QString::fromStdString(c)).toStdString());
  // The minimum and maximum are the low and high ends of the current window, not the default range
  // set above.
  EXPECT_EQ(eval("$VarImageMin$ $VarImageMax$", &ctx),
            ZVwindowLevelFormatValue(wl->GetLow()) + " " + ZVwindowLevelFormatValue(wl->GetHigh()));
  wl->SetName("Lung");
  // With the state at Preset, the preset's name replaces the text made of width and centre.
  wl->SetState(ZVwindowLevel::Preset);
  EXPECT_EQ(eval("$VarWindowLevels$", &ctx), "Lung");
  // The context only borrows the pointer, so the reference is given up after the last evaluation.
  wl->Release();
}

// Hours and minutes are required, and seconds default to 0. Single digits and spaces around the
// colons are accepted. The upper bounds are 23, 59 and 59, so "24:00" and "12:60" are refused.
TEST(InfoToken, TimeTexts) {
  struct Case {
    const char* text;
    bool ok;
    int h, m, s;
  } cases[] = {
      {"9:5", true, 9, 5, 0},   {"09:05:07", true, 9, 5, 7}, {"12 : 30 : 15", true, 12, 30, 15},
      {"12", false},            {"24:00", false},            {"12:60", false},
      {"12:30:60", false},      {"", false},                 {"ab", false},
      {"23:59:59", true, 23, 59, 59},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes an output that was never written differ from a genuine 0.
    int h = -1, m = -1, s = -1;
    EXPECT_EQ(ZVparseTimeText(c.text, &h, &m, &s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(h, c.h) << c.text;
      EXPECT_EQ(m, c.m) << c.text;
      EXPECT_EQ(s, c.s) << c.text;
    }
  }
  ZVinfoToken t;
  ASSERT_TRUE(t.Parse("$IoNstudyTime%H.%M.%S$"));
  // The token's own format is applied to the time; without one the result is hours, minutes and
  // seconds with colons.
  EXPECT_EQ(t.FormatTime(9, 5, 0), "09.05.00");
  ASSERT_TRUE(t.Parse("$IoNstudyTime$"));
  EXPECT_EQ(t.FormatTime(9, 5, 0), "09:05:00");
  // Without a format a date comes out as month/day/two-digit year, even from a token that names a
  // time item.
  EXPECT_EQ(t.FormatDate(2004, 1, 19), "01/19/04");
}

TEST(InfoToken, AgeTexts) {
  ttest::ensureApp();
  // The unit grows with the age. From 19 January to 16 February 2004 it is 12 + 16 = 28 days. Up
  // to 1 March of that leap year it is 12 + 29 + 1 = 42 days, or "6 weeks 0 day" in detail. On 10
  // September seven full months have passed by 19 August, plus 22 days. One day before the
  // fortieth birthday still counts 39 years. A birth after the reference date, or an impossible
  // date such as 30 February, gives an empty text.
  struct Case {
    int ry, rm, rd, by, bm, bd;
    bool detail;
    const char* expected;
  } cases[] = {
      {2004, 1, 19, 2004, 1, 19, false, "0 day"},
      {2004, 1, 20, 2004, 1, 19, false, "1 day"},
      {2004, 2, 16, 2004, 1, 19, false, "28 days"},
      {2004, 3, 1, 2004, 1, 19, true, "6 weeks 0 day"},
      {2004, 3, 3, 2004, 1, 19, true, "6 weeks 2 days"},
      {2004, 9, 19, 2004, 1, 19, false, "8 months"},
      {2004, 9, 10, 2004, 1, 19, true, "7 months 22 days"},
      {2004, 1, 19, 1964, 1, 20, false, "39 years"},
      {2004, 1, 19, 1964, 1, 19, false, "40 years"},
      {2004, 1, 19, 2005, 1, 19, false, ""},
      {2004, 2, 30, 2000, 1, 1, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZVageText(c.ry, c.rm, c.rd, c.by, c.bm, c.bd, c.detail), c.expected)
        << c.ry << "-" << c.rm << "-" << c.rd << " " << c.by << "-" << c.bm << "-" << c.bd;
  // The units are the resource strings: each age names the one of its unit and number (a month or a
  // year never counts below 2).
  struct Unit {
    int ry, rm, rd, by, bm, bd, id;
  } units[] = {{2004, 1, 20, 2004, 1, 19, 3543}, {2004, 2, 16, 2004, 1, 19, 3539},
               {2004, 2, 19, 2004, 1, 19, 3540}, {2004, 9, 19, 2004, 1, 19, 3541},
               {2004, 1, 19, 1964, 1, 19, 3542}};
  // From 19 January to 19 February is one calendar month, yet that row names 3540 and not 3541,
  // the string for eight months, because months are used from 2 upwards.
  for (const Unit& u : units) {
    const std::string text = ZVageText(u.ry, u.rm, u.rd, u.by, u.bm, u.bd, false);
    const std::string name = QnResString(u.id).toStdString();
    ASSERT_FALSE(name.empty()) << u.id;
    // The text is a number, a space and the unit, so everything after the first space is compared
    // with the resource string.
    EXPECT_EQ(text.substr(text.find(' ') + 1), name) << text << " / " << u.id;
  }
}

// CT_small: tokens against the file's dataset and records, compared with dcmdump's values.
TEST(InfoToken, RealFileValuesMatchDcmdump) {
  ttest::ensureApp();
  const std::string file = ttest::pydicom("CT_small.dcm");
  CQnOriginalImage* image = ttest::openSeries({file});
  ASSERT_NE(image, nullptr);
  ttest::TestContext ctx;
  ctx.frame = image->GetFrame(0);
  ASSERT_NE(ctx.frame, nullptr);

  const std::string name = ttest::dcmdump(file, "0010,0010");
  // Some values are also compared with fixed text. If dcmdump and the reader both returned
  // nothing, the comparison between them alone would still pass.
  EXPECT_EQ(name, "CompressedSamples^CT1");
  EXPECT_EQ(eval("$Tag00100010$", &ctx), name);
  const std::string type = ttest::dcmdump(file, "0008,0008");
  // Values of a multi-valued tag are separated by backslashes, so the text after the last one is
  // the third value here. Asking for a fourth gives an empty text and no failure.
  EXPECT_EQ(eval("$Tag00080008_3$", &ctx), type.substr(type.rfind('\\') + 1));
  EXPECT_EQ(eval("$Tag00080008_3$", &ctx), "AXIAL");
  EXPECT_EQ(eval("[$Tag00080008_4$]", &ctx), "[]");
  EXPECT_EQ(eval("$Tag00080008_1$", &ctx), "ORIGINAL");
  const std::string cols = ttest::dcmdump(file, "0028,0011"), rows = ttest::dcmdump(file, "0028,0010");
  // Columns come before rows, the reverse of the order of their tag numbers.
  EXPECT_EQ(eval("$VarNbColumnsXLines$", &ctx), cols + "x" + rows);
  EXPECT_EQ(eval("$VarNbColumnsXLines$", &ctx), "128x128");
  EXPECT_EQ(eval("$Tag00280010$", &ctx), rows);  // US
  const std::string position = ttest::dcmdump(file, "0020,0032");
  // The position has three values, so the text between the first and the last backslash is the
  // second one.
  EXPECT_EQ(eval("$Tag00200032_2$", &ctx), position.substr(position.find('\\') + 1, position.rfind('\\') - position.find('\\') - 1));
  const std::string location = ttest::dcmdump(file, "0020,1041");
  EXPECT_EQ(eval("$VarSliceLocationTag$", &ctx), "AX " + fixed3(location) + " mm");
  EXPECT_EQ(eval("$VarSliceLocationTag$", &ctx), "AX -77.204 mm");
  const std::string date = ttest::dcmdump(file, "0008,0020");  // YYYYMMDD
  // A date read through a plain tag also accepts a date format. This one puts the stored YYYYMMDD
  // text together again.
  EXPECT_EQ(eval("$Tag00080020%Y%m%d$", &ctx), date);
  EXPECT_EQ(eval("$IoNstudyDate%d.%m.%Y$", &ctx), date.substr(6, 2) + "." + date.substr(4, 2) + "." + date.substr(0, 4));
  EXPECT_EQ(eval("$IoNseriesModality$/$VarModality$", &ctx), ttest::dcmdump(file, "0008,0060") + "/" + "CT");
  EXPECT_EQ(eval("$VarDicomImageNumber$", &ctx), ttest::dcmdump(file, "0020,0013"));
  // The birth date is empty for this file, so "#" suppresses the prefix too. The age, which
  // depends on it, disappears in the same way.
  EXPECT_EQ(eval("$#[Born ]IoNpatientBirthDate$", &ctx), "");
  EXPECT_EQ(eval("$#[Age ]VarPatientAge$", &ctx), "");
  // The family name is the part of the stored name before the first "^".
  EXPECT_EQ(eval("$#[Name: ]IoNfamilyName$", &ctx), "Name: " + name.substr(0, name.find('^')));
  EXPECT_EQ(eval("$VarPixelType$", &ctx), ttest::dcmdump(file, "0028,0101") + "b");
  // The exact location is the position along the normal (0, 0, 1).
  const std::string z = position.substr(position.rfind('\\') + 1);
  double zv = 0;
  ASSERT_TRUE(BAparseDouble(z, zv));
  char expected[64];
  // The sign turns into a letter, H from 0 upwards and F below, and the number is shown without
  // sign and with one decimal. VarSliceLocationTag above keeps the sign and three decimals
  // instead.
  std::snprintf(expected, sizeof expected, "AX %s %.1f mm", zv >= 0 ? "H" : "F", std::fabs(zv));
  EXPECT_EQ(eval("$VarSliceLocation$", &ctx), expected);
  // The frame in the context belongs to the image, so the image is released only after the last
  // evaluation.
  image->Release();
}

// MR fixtures made with dcmodify: acquisition matrix, phase encoding, size and weight.
TEST(InfoToken, MrVarsOnModifiedCopies) {
  ttest::ensureApp();
  const std::string src = ttest::pydicom("MR_small.dcm");
  qnzvtest::TempDir dir;
  // The attribute holds four numbers: frequency rows and columns, then phase rows and columns.
  // Whichever pair is in use, the result is frequency x phase, so "0\256\192\0" and "256\0\0\192"
  // both give 256x192. With four zeros the text is empty.
  struct Case {
    const char* matrix;
    const char* expected;
  } cases[] = {{"0\\256\\192\\0", "256x192"}, {"256\\0\\0\\192", "256x192"}, {"0\\0\\0\\0", ""}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string f = (dir / ("mr" + std::to_string(n++) + ".dcm")).string();
    // The single quotes keep the shell from touching the backslashes in the matrix. "&&" skips the
    // change if the copy failed, so the status covers both commands, and "-nb" stops dcmodify from
    // leaving a backup file.
    std::string cmd = "cp '" + src + "' '" + f + "' && dcmodify -nb -i '(0018,1310)=" + c.matrix +
                      "' -i '(0010,1020)=1.80' '" + f + "'";
    int status = 0;
    qnzvtest::runCommand(cmd + " 2>&1", &status);
    ASSERT_EQ(status, 0) << cmd;
    CQnOriginalImage* image = ttest::openSeries({f});
    ASSERT_NE(image, nullptr);
    ttest::TestContext ctx;
    ctx.frame = image->GetFrame(0);
    EXPECT_EQ(eval("$VarMRAcquisitionMatrix$", &ctx), c.expected) << c.matrix;
    // 1.80 m is 70.87 inches, or 5 feet and 10.87 inches. The inches are cut to 10 and not rounded
    // to 11, and the text starts with a space.
    EXPECT_EQ(eval("$VarStudySizeFootInch$", &ctx), " 5' 10\"");
    // 80 kg (dcmdump's weight) in pounds, 0.45359237 kg each, one decimal.
    double kg = 0;
    ASSERT_TRUE(BAparseDouble(ttest::dcmdump(f, "0010,1030"), kg));
    char lb[32];
    std::snprintf(lb, sizeof lb, "%.1f", kg / 0.45359237);
    EXPECT_EQ(eval("$VarStudyWeightPounds$", &ctx), lb);
    image->Release();
  }
}

// The shot number: phase encoding steps (0018,0089) over the echo train length (0018,0091), whole.
TEST(InfoToken, MrShotNumberFromTheFile) {
  ttest::ensureApp();
  const std::string src = ttest::pydicom("MR_small.dcm");
  qnzvtest::TempDir dir;
  // The quotient loses its fraction: 256 / 8 is 32, and 250 / 3 = 83.3 shows 83. An echo train
  // length of 0 gives "0" without a division.
  struct Case {
    const char* steps;
    const char* train;
    const char* expected;
  } cases[] = {{"256", "8", "32"}, {"250", "3", "83"}, {"192", "0", "0"}, {"192", "1", "192"}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string f = (dir / ("shot" + std::to_string(n++) + ".dcm")).string();
    // "-i" inserts the phase encoding steps, and "-m" changes the echo train length that the file
    // already has.
    const std::string cmd = "cp '" + src + "' '" + f + "' && dcmodify -nb -i '(0018,0089)=" + c.steps +
                            "' -m '(0018,0091)=" + c.train + "' '" + f + "'";
    int status = 0;
    qnzvtest::runCommand(cmd + " 2>&1", &status);
    ASSERT_EQ(status, 0) << cmd;
    // Reading the value back makes sure that a wrong shot number comes from the evaluation and not
    // from a file that was not changed as intended.
    ASSERT_EQ(ttest::dcmdump(f, "0018,0089"), c.steps);
    CQnOriginalImage* image = ttest::openSeries({f});
    ASSERT_NE(image, nullptr);
    ttest::TestContext ctx;
    ctx.frame = image->GetFrame(0);
    EXPECT_EQ(eval("$VarMRshotNumber$", &ctx), c.expected) << c.steps << "/" << c.train;
    image->Release();
  }
}

// A name with three groups shows the group the DISPLAY settings choose; the second setting stands in
// when the first group is empty. The names are written by pydicom in UTF-8.
TEST(InfoToken, PersonNameGroupFromTheSettings) {
  ttest::ensureApp();
  qnzvtest::TempDir dir;
  const std::string src = ttest::pydicom("MR_small.dcm");
  // A stored name separates its groups with "=" and the parts within a group with "^". The second
  // name starts with "=", so its first group is empty.
  struct File {
    const char* name;
    const char* value;
  } files[] = {{"three.dcm", "Yamada^Tarou=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E=\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0^\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86"},
               {"noalpha.dcm", "=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E=\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0^\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86"}};
  const std::string script = (dir / "name.py").string();
  FILE* py = std::fopen(script.c_str(), "w");
  ASSERT_NE(py, nullptr);
  // The script takes the source, the target and the name as arguments. It declares the UTF-8
  // character set before setting the name, so the name is written in that encoding.
  std::fputs("import pydicom, sys\nd = pydicom.dcmread(sys.argv[1])\nd.SpecificCharacterSet = 'ISO_IR 192'\n"
             "d.PatientName = sys.argv[3]\nd.save_as(sys.argv[2])\n", py);
  std::fclose(py);
  // Both files are made once, because the cases below differ in the settings and not in the
  // images.
  for (const File& f : files) {
    int status = 0;
    qnzvtest::runCommand("/usr/bin/python3 '" + script + "' '" + src + "' '" + (dir / f.name).string() + "' '" +
                             f.value + "' 2>&1",
                         &status);
    ASSERT_EQ(status, 0);
  }
  constexpr int kUnset = -100;  // the setting left out of the file
  // Groups count from 0. When the chosen group is empty, groupWhenEmpty is tried: for the second
  // file, 0 with 2 gives the third group. Group 3 does not exist and counts as empty, so 1 is
  // used. A value of -1 means no substitute and leaves the text empty, which differs from leaving
  // the setting out.
  struct Case {
    const char* file;
    int group, groupWhenEmpty;
    const char* family;
    const char* first;
  } cases[] = {
      {"three.dcm", 0, -1, "Yamada", "Tarou"},
      {"three.dcm", 1, -1, "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xA4\xAA\xE9\x83\x8E"},
      {"three.dcm", 2, 0, "\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0", "\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86"},
      {"noalpha.dcm", 0, -1, "", ""},
      {"noalpha.dcm", 0, 2, "\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0", "\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86"},
      {"noalpha.dcm", 3, 1, "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xA4\xAA\xE9\x83\x8E"},
      // Without a second group set, a name written only in ideographs still identifies the patient.
      {"noalpha.dcm", 0, kUnset, "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xA4\xAA\xE9\x83\x8E"},
  };
  QnUIappConfig& config = QnUIappConfig::Instance();
  // The configuration is shared by the whole process, so its path is noted for reloading at the
  // end.
  const std::string original = config.GetPath();
  for (const Case& c : cases) {
    const std::string ini = (dir / "AppConfig.ini").string();
    FILE* out = std::fopen(ini.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "[DISPLAY]\nDisplayedGroupName=%d\n", c.group);
    // Leaving the key out is the case being tested, so the marker value itself never reaches the
    // file.
    if (c.groupWhenEmpty != kUnset) std::fprintf(out, "DisplayedGroupName2=%d\n", c.groupWhenEmpty);
    // Closing flushes the text to disk before Load reads it.
    std::fclose(out);
    // The settings are loaded before the series is opened, so every later step that deals with the
    // name sees this case's groups.
    ASSERT_TRUE(config.Load(ini));
    CQnOriginalImage* image = ttest::openSeries({(dir / c.file).string()});
    ASSERT_NE(image, nullptr);
    ttest::TestContext ctx;
    ctx.frame = image->GetFrame(0);
    EXPECT_EQ(eval("$IoNfamilyName$", &ctx), c.family) << c.file << " " << c.group << "/" << c.groupWhenEmpty;
    EXPECT_EQ(eval("$IoNfirstName$", &ctx), c.first) << c.file << " " << c.group << "/" << c.groupWhenEmpty;
    image->Release();
  }
  // Puts the earlier settings back, or later tests in the same process would run with the groups
  // of the last case.
  config.Load(original);
}
