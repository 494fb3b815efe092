// The web folder zeb-build --web writes: the page titled by the manifest (escaped for HTML), the sizes the
// progress bar counts against, a gzip copy of every file that unpacks to the file itself, the note for
// servers; a web engine that is not built is an error that says how to build it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "support/files.h"
#include "tools/zeb-build/web_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;
using testsupport::WriteWholeFile;

// Unpacks in a single call, so the 1 MiB buffer caps the size of a file the tests can check.
// Failure comes back as text in brackets, which then fails the caller's comparison and shows up in
// its message.
std::string Gunzip(const std::string& packed) {
  z_stream z{};
  // 15 is the largest window zlib knows, and the added 16 makes it expect a gzip header and
  // trailer; a bare zlib stream is refused.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "(no zlib)";
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int result = inflate(&z, Z_FINISH);
  // Cut to the bytes really written, since the caller compares whole strings and the unused zeros
  // would count as a difference.
  out.resize(z.total_out);
  inflateEnd(&z);
  return result == Z_STREAM_END ? out : "(not gzip)";
}

// Gives each test its own site folder, issue folder and manifest, so a test may rewrite or remove
// files without touching the next one.
class WebFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(site_.Path());
    // The long run of one letter packs well, so a gzip copy comes out smaller than its file in
    // spite of the gzip header.
    for (const char* name : {"zebrolux.js", "zebrolux-page.js", "zebrolux-input.js", "zebrolux-sound.js",
                             "zebrolux-worklet.js", "zebrolux-page.css", "favicon.svg"})
      WriteWholeFile(site_ / name, std::string("// ") + name + "\n" + std::string(3000, 'x'));
    // This size and the issue's 54321 differ, so a page with the two numbers swapped does not
    // pass.
    WriteWholeFile(site_ / "zebrolux.wasm", std::string(12345, '\1'));
    WriteWholeFile(site_ / "index.html",
                   "<title>@TITLE@</title><body data-issue=\"@ISSUE@\" data-issue-bytes=\"@ISSUE_BYTES@\" "
                   "data-engine-bytes=\"@ENGINE_BYTES@\">@TITLE@</body>");
    // The issue file already lies in the output folder; the site folder supplies the engine and
    // page files.
    WriteWholeFile(folder_ / "ISSUE-1", std::string(54321, 'z'));
    // The title holds an ampersand, both angle brackets and quotation marks, so each kind of HTML
    // escape is exercised.
    WriteWholeFile(manifest_, "[issue]\nname = \"ISSUE-1\"\ntitle = \"Bits & <Bytes> \\\"29\\\"\"\n");
  }
  TempFolder site_{"zeb-web-site"}, folder_{"zeb-web-folder"}, sources_{"zeb-web-sources"};
  // Built from sources_, which therefore has to be declared before it.
  fs::path manifest_ = sources_ / "issue.toml";
};

TEST_F(WebFolder, PageTitledAndSizedEveryFileCompressedNotesForServers) {
  zebbuild::Problems problems;
  ASSERT_TRUE(zebbuild::WriteWebFolder(folder_.Path(), site_.Path(), "ISSUE-1", manifest_, problems))
      << problems.Text();
  std::string page = ReadWholeFile(folder_ / "index.html");
  // The whole page is compared, so a placeholder left in either the title or the body fails too.
  EXPECT_EQ(page,
            "<title>Bits &amp; &lt;Bytes&gt; &quot;29&quot;</title><body data-issue=\"ISSUE-1\" "
            "data-issue-bytes=\"54321\" data-engine-bytes=\"12345\">Bits &amp; &lt;Bytes&gt; &quot;29&quot;</body>");
  for (const char* name :
       {"index.html", "ISSUE-1", "zebrolux.wasm", "zebrolux.js", "zebrolux-worklet.js", "favicon.svg"}) {
    std::string plain = ReadWholeFile(folder_ / name), packed = ReadWholeFile(folder_ / (std::string(name) + ".gz"));
    ASSERT_FALSE(plain.empty()) << name;
    EXPECT_EQ(Gunzip(packed), plain) << name;
    EXPECT_LT(packed.size(), plain.size()) << name;
  }
  std::string notes = ReadWholeFile(folder_ / "README.txt");
  EXPECT_NE(notes.find("gzip_static"), std::string::npos) << notes;
  // The notes are plain text: here the title must stand unescaped.
  EXPECT_NE(notes.find("Bits & <Bytes>"), std::string::npos) << notes;
}

TEST_F(WebFolder, TitleFallsBackOnTheIssueNameAndAMissingEngineSaysHowToBuildIt) {
  WriteWholeFile(manifest_, "[issue]\nname = \"ISSUE-1\"\n");
  zebbuild::Problems problems;
  ASSERT_TRUE(zebbuild::WriteWebFolder(folder_.Path(), site_.Path(), "ISSUE-1", manifest_, problems));
  EXPECT_NE(ReadWholeFile(folder_ / "index.html").find("<title>ISSUE-1</title>"), std::string::npos);

  // The output folder still holds the worklet written by the first run, so the error has to come
  // from looking in the site folder.
  fs::remove(site_ / "zebrolux-worklet.js");
  zebbuild::Problems missing;
  EXPECT_FALSE(zebbuild::WriteWebFolder(folder_.Path(), site_.Path(), "ISSUE-1", manifest_, missing));
  // One line has to carry both the missing file's name and the script to run.
  ASSERT_EQ(missing.Lines().size(), 1u);
  EXPECT_NE(missing.Lines()[0].find("zebrolux-worklet.js"), std::string::npos) << missing.Lines()[0];
  EXPECT_NE(missing.Lines()[0].find("scripts/build-web"), std::string::npos) << missing.Lines()[0];
}

}  // namespace
