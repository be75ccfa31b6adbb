// Connection URIs split into scheme, path, connection, level and value.
#include <gtest/gtest.h>

#include "SLquery.h"
#include "SLuri.h"

// Connection URIs are parsed here and each part is compared with a table of expected values. A
// parser splits the text into scheme, level and value, plus a path for file and dicomdir URIs or a
// connection name for cnx and vkt. A second step copies the level and value of a parsed URI into a
// query, from which the query's kind, level and object type follow. Parse has to succeed before
// the level is passed on. The stored path can also be compared with another folder path.
TEST(ConnectionUri, Table) {
  struct Case {
    const char* uri;
    bool ok;
    int scheme, level;
    const char* path;
    const char* name;
    const char* value;
  };
  // Separators are trimmed around the parts: "dicomdir:/media/cd//studyUID/1.2.3/" gives the path
  // /media/cd and the value 1.2.3. Without a level word the whole rest is the path, so in
  // "/a/b/1.2.3" the last part is a folder name. A refused URI leaves no scheme, no level and null
  // for all three texts.
  const Case cases[] = {
      {"dicomdir:/media/cd/studyUID/1.2.3", true, SLuriParser::DicomDir, SLuriParser::StudyUid, "/media/cd", nullptr, "1.2.3"},
      {"dicomdir:/media/cd//studyUID/1.2.3/", true, SLuriParser::DicomDir, SLuriParser::StudyUid, "/media/cd", nullptr, "1.2.3"},
      {"dicomdir:///media/cd/imageUID/9", true, SLuriParser::DicomDir, SLuriParser::ImageUid, "/media/cd", nullptr, "9"},
      {"dicomdir:/x/seriesUID/5 \t", true, SLuriParser::DicomDir, SLuriParser::SeriesUid, "/x", nullptr, "5"},
      // The file set alone, by an absolute folder.
      {"dicomdir:/media/cd", true, SLuriParser::DicomDir, SLuriParser::NoLevel, "/media/cd", nullptr, nullptr},
      {"dicomdir:/data/sets/b/", true, SLuriParser::DicomDir, SLuriParser::NoLevel, "/data/sets/b", nullptr, nullptr},
      {"dicomdir:/a/b/1.2.3", true, SLuriParser::DicomDir, SLuriParser::NoLevel, "/a/b/1.2.3", nullptr, nullptr},
      {"cnx://*/PID/x", true, SLuriParser::Cnx, SLuriParser::Pid, nullptr, "*", "x"},
      {"cnx:Main/accNumber/A12/", true, SLuriParser::Cnx, SLuriParser::AccNumber, nullptr, "Main", "A12"},
      {"vkt:K/studyID/77", true, SLuriParser::Vkt, SLuriParser::StudyId, nullptr, "K", "77"},
      {"pacs:server:104/studyUID/1.2", true, SLuriParser::Pacs, SLuriParser::StudyUid, nullptr, nullptr, "1.2"},
      {"file:/tmp/a/b.dcm", true, SLuriParser::File, SLuriParser::NoLevel, "/tmp/a/b.dcm", nullptr, nullptr},
      {"file:///tmp/a/", true, SLuriParser::File, SLuriParser::NoLevel, "/tmp/a", nullptr, nullptr},
      // Refused: a capitalised scheme, a level in other letter cases, missing parts.
      {"DICOMDIR:/media/cd/studyUID/1.2.3", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"dicomdir:/media/cd/Studyuid/1.2.3", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"dicomdir:/media/cd/StudyUID/1.2.3", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"dicomdir:/media/cd/seriesuid/1.2", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"dicomdir:/", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"dicomdir:1.2.3", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"dicomdir:", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"cnx:///", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
      {"http://x/PID/1", false, SLuriParser::NoScheme, SLuriParser::NoLevel, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    SLuriParser p;
    EXPECT_EQ(p.Parse(c.uri), c.ok);
    EXPECT_EQ(p.GetScheme(), c.scheme);
    EXPECT_EQ(p.GetLevel(), c.level);
    // Two nulls count as the same, but null and an empty text do not, so a part that is absent
    // must come back as null.
    auto same = [](const char* a, const char* b) { return (!a && !b) || (a && b && std::string(a) == b); };
    // A null char pointer must not be streamed, hence the "(null)" in the failure message.
    EXPECT_TRUE(same(p.GetPath(), c.path)) << (p.GetPath() ? p.GetPath() : "(null)");
    EXPECT_TRUE(same(p.GetConnectionName(), c.name)) << (p.GetConnectionName() ? p.GetConnectionName() : "(null)");
    EXPECT_TRUE(same(p.GetValue(), c.value)) << (p.GetValue() ? p.GetValue() : "(null)");
  }
}

TEST(ConnectionUri, LevelsFillQueries) {
  struct Case {
    const char* uri;
    int kind, level, objectType, levelKind;
  };
  // Study ID and accession number have kinds of their own (5 and 6) but share level 2, object type
  // 9 and level kind 1 with the study UID, since all three name a study.
  const Case cases[] = {{"cnx:a/imageUID/1", 4, 4, 48, 3}, {"cnx:a/seriesUID/1", 3, 3, 5, 2},
                        {"cnx:a/studyUID/1", 2, 2, 9, 1},  {"cnx:a/PID/1", 1, 1, 8, 0},
                        {"cnx:a/studyID/1", 5, 2, 9, 1},   {"cnx:a/accNumber/1", 6, 2, 9, 1}};
  for (const Case& c : cases) {
    SLuriParser p;
    ASSERT_TRUE(p.Parse(c.uri));
    EXPECT_EQ(p.GetLevelKind(), c.levelKind);
    SLquery q(1);
    // The old value shows that filling replaces what the query held: it must read "1" afterwards.
    q.SetValue("old");
    p.FillQuery(q);
    EXPECT_EQ(q.GetKind(), c.kind) << c.uri;
    EXPECT_EQ(q.GetLevel(), c.level);
    EXPECT_EQ(q.GetObjectType(), c.objectType);
    EXPECT_STREQ(q.GetValue(), "1");
  }
  SLuriParser p;
  // A file URI has no level. Filling from it resets the query from kind 2 to kind 0, with object
  // type -1, and does not leave the old kind in place.
  ASSERT_TRUE(p.Parse("file:/a"));
  SLquery q(2);
  p.FillQuery(q);
  EXPECT_EQ(q.GetKind(), 0);
  EXPECT_EQ(q.GetObjectType(), -1);
  // Kinds outside 1..6 have level 0 and no object type.
  SLquery seven(7);
  EXPECT_EQ(seven.GetLevel(), 0);
  EXPECT_EQ(seven.GetObjectType(), -1);
}

// The whole path has to match apart from letter case and trailing separators: /media/cd2 is
// refused although it begins with the stored path. Null matches nothing.
TEST(ConnectionUri, SamePathIgnoresCaseAndTrailingSeparators) {
  SLuriParser p;
  ASSERT_TRUE(p.Parse("dicomdir:/media/CD/PID/1"));
  EXPECT_TRUE(p.IsSamePath("/media/cd/"));
  EXPECT_TRUE(p.IsSamePath("/MEDIA/cd//"));
  EXPECT_FALSE(p.IsSamePath("/media/cd2"));
  EXPECT_FALSE(p.IsSamePath(nullptr));
}
