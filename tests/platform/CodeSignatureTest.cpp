// The maker's code signature: keys and signatures made by corvan-sign, the
// check the programs run, and that every kind of file the maker publishes
// (zip packages, programs, shared libraries, list files) still works signed.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/CodeSignature.h"
#include "platform/SignatureTrailer.h"
#include "platform/World.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::Shell;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Wraps the text in single quotes so the shell passes it as one argument, spaces included. Nothing
// is escaped, so the text itself must hold no single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }   // temp paths hold no quote

// Returns the last non-empty line of the tool's output. Trailing newlines are dropped first, then
// everything after the last newline left is kept: "a\nKEY\n\n" gives "KEY". With no newline left,
// rfind gives npos, npos + 1 wraps to 0, and the whole text comes back.
std::string LastLine(const std::string& output) {
  std::string text = output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// Some bytes of every value, line ends among them.
std::string SampleContent() {
  std::string bytes;
  // Byte i is (i * 7 + i / 256) & 0xFF. Because 7 is odd, i * 7 runs through all 256 values in
  // each block of 256, so every byte value appears. For i = 300: 2100 + 1 = 2101, and 2101 & 0xFF
  // = 53.
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  // The content is 4002 bytes and ends in "\r\n", so a line end sits right where the trailer will
  // be appended.
  return bytes + "\r\n";
}

// Each test gets a fresh temporary directory holding two key pairs made by the tool. Files signed
// with otherPem_ stand for signatures by someone other than the maker.
class CodeSignature : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs after the members are built, so temp_ and both pem paths are ready by now.
    makerKey_ = MakeKey(makerPem_);
    otherKey_ = MakeKey(otherPem_);
  }

  // keygen writes the private key to pem. The last line of its output is the public key text that
  // the setting and "verify" take. A failed run is only reported; the line is still returned.
  std::string MakeKey(const std::string& pem) {
    const auto [status, output] = Shell(std::string(CORVAN_SIGN_TOOL) + " keygen " + Quote(pem));
    EXPECT_EQ(status, 0) << output;
    return LastLine(output);
  }
  // Reduces the raw wait status to the exit code, or to -1 when the tool did not exit normally.
  // Cases can then compare against 0, 1 and 2.
  static std::pair<int, std::string> Tool(const std::string& arguments) {
    const auto [status, output] = Shell(std::string(CORVAN_SIGN_TOOL) + " " + arguments);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }
  static void Sign(const std::string& pem, const std::string& file) {
    const auto [status, output] = Tool("sign " + Quote(pem) + " " + Quote(file));
    // An ASSERT in a void helper returns only from the helper. The test goes on after a failed
    // signing, with the failure recorded.
    ASSERT_EQ(status, 0) << output;
  }
  // The check as the programs make it, with the maker's key from the setting.
  bool AcceptedByMaker(const std::string& file) {
    // The key is in the environment only for this one check and is restored on return. Tests that
    // set another key around a direct call are not disturbed.
    ScopedEnv key("CORVAN_SIGNING_KEY", makerKey_);
    return CreateCodeSignature()->IsSignedByMaker(file);
  }

  // temp_ is declared before the pem paths because their initializers use it; members are built in
  // declaration order.
  TempDir temp_;
  const std::string makerPem_ = temp_ / "maker.pem";
  const std::string otherPem_ = temp_ / "other.pem";
  std::string makerKey_, otherKey_;
};

TEST_F(CodeSignature, SignedFileVerifiesAndEveryChangeIsRejected) {
  const std::string signedFile = temp_ / "signed.bin";
  WriteFile(signedFile, SampleContent());
  Sign(makerPem_, signedFile);
  const std::string good = ReadFile(signedFile);
  // Signing appends exactly one trailer of sigtrailer::kSize bytes.
  ASSERT_EQ(good.size(), SampleContent().size() + sigtrailer::kSize);
  EXPECT_EQ(good.substr(0, SampleContent().size()), SampleContent()) << "the content is kept as it was";
  EXPECT_TRUE(AcceptedByMaker(signedFile));

  const std::string byOther = temp_ / "other.bin";
  WriteFile(byOther, SampleContent());
  Sign(otherPem_, byOther);
  // The index where the signature characters start: the trailer begins kSize bytes from the end,
  // and its prefix comes first. The cases count from here, so signatureAt - kPrefix.size() - 1 is
  // the last content byte and signatureAt - 2 lies inside the prefix.
  const std::size_t signatureAt = good.size() - sigtrailer::kSize + sigtrailer::kPrefix.size();

  // Each case builds its bytes lazily from the good file, so every case changes one thing and
  // leaves the rest intact.
  const struct {
    const char* name;
    std::function<std::string()> bytes;
  } cases[] = {
      {"unsigned", [] { return SampleContent(); }},
      {"first content byte flipped", [&] { auto b = good; b[0] ^= 0x01; return b; }},
      {"last content byte flipped", [&] { auto b = good; b[signatureAt - sigtrailer::kPrefix.size() - 1] ^= 0x80; return b; }},
      {"signature changed", [&] { auto b = good; b[signatureAt + 5] = b[signatureAt + 5] == 'A' ? 'B' : 'A'; return b; }},
      {"signed by another key", [&] { return ReadFile(byOther); }},
      {"truncated by a byte", [&] { return good.substr(0, good.size() - 1); }},
      {"a byte after the trailer", [&] { return good + "\n"; }},
      {"trailer alone", [&] { return good.substr(good.size() - sigtrailer::kSize); }},
      {"shorter than a trailer", [&] { return good.substr(good.size() - sigtrailer::kSize + 1); }},
      {"empty", [] { return std::string(); }},
      {"garbage in place of base64", [&] { auto b = good; b.replace(signatureAt, sigtrailer::kSignatureChars, sigtrailer::kSignatureChars, '!'); return b; }},
      {"other marker", [&] { auto b = good; b[signatureAt - 2] = '2'; return b; }},
      {"no line end after it", [&] { auto b = good; b.replace(b.size() - 2, 2, "  "); return b; }},
  };
  for (const auto& c : cases) {
    // One path serves every case; WriteFile replaces its bytes each time.
    const std::string file = temp_ / "case.bin";
    WriteFile(file, c.bytes());
    EXPECT_FALSE(AcceptedByMaker(file)) << c.name;
  }

  // Files that are not there or not files at all.
  ASSERT_EQ(mkfifo((temp_ / "fifo").c_str(), 0600), 0);
  // A missing file, the temporary directory itself, a FIFO with no writer and an empty path: each
  // must give false.
  for (const std::string& path : {temp_ / "missing.bin", temp_.path(), temp_ / "fifo", std::string()})
    EXPECT_FALSE(AcceptedByMaker(path)) << path;
}

TEST_F(CodeSignature, MalformedKeyAcceptsNothing) {
  const std::string file = temp_ / "signed.bin";
  WriteFile(file, SampleContent());
  Sign(makerPem_, file);
  // Decodes the public key to raw bytes. From them come keys one byte short and one byte long that
  // are still well-formed base64.
  auto raw = *sigtrailer::Base64Decode(makerKey_);
  auto shorter = raw, longer = raw;
  shorter.pop_back();
  longer.push_back(0);

  // Near misses of the very key that signed: none of them may pass for it.
  for (const std::string& key :
       {makerKey_ + "=", makerKey_.substr(0, makerKey_.size() - 1), makerKey_ + "\n", " " + makerKey_,
        makerKey_ + "AAAA", sigtrailer::Base64Encode(shorter.data(), shorter.size()),
        sigtrailer::Base64Encode(longer.data(), longer.size()), std::string("not a key")}) {
    // Set directly rather than through AcceptedByMaker, which would put the maker's key back in
    // place.
    ScopedEnv setting("CORVAN_SIGNING_KEY", key);
    EXPECT_FALSE(CreateCodeSignature()->IsSignedByMaker(file)) << '"' << key << '"';
  }
  // The exact key still accepts the same file. This shows the refusals above came from the keys
  // and not from the file.
  EXPECT_TRUE(AcceptedByMaker(file));
}

TEST_F(CodeSignature, WorldSigningKeyIsUsedBySimulatedCheck) {
  const std::string byMaker = temp_ / "maker.bin", byOther = temp_ / "other.bin";
  WriteFile(byMaker, SampleContent());
  WriteFile(byOther, SampleContent());
  Sign(makerPem_, byMaker);
  Sign(otherPem_, byOther);
  // The setting holds the maker's key. A world that names its own signingKey overrides the setting
  // for the simulated check.
  ScopedEnv setting("CORVAN_SIGNING_KEY", makerKey_);

  const auto named = ParseWorld(R"({"signingKey": ")" + otherKey_ + R"("})", temp_ / "world.json");
  EXPECT_TRUE(CreateSimCodeSignature(*named)->IsSignedByMaker(byOther));
  EXPECT_FALSE(CreateSimCodeSignature(*named)->IsSignedByMaker(byMaker));

  const auto plain = ParseWorld("{}", temp_ / "world.json");
  // An empty world falls back to the key in the setting.
  EXPECT_TRUE(CreateSimCodeSignature(*plain)->IsSignedByMaker(byMaker)) << "no key in the world: the setting";
  EXPECT_FALSE(CreateSimCodeSignature(*plain)->IsSignedByMaker(byOther));

  const auto broken = ParseWorld(R"({"signingKey": 5})", temp_ / "world.json");
  // A signingKey of the wrong JSON type accepts nothing, not even a file the setting's key would
  // accept.
  EXPECT_FALSE(CreateSimCodeSignature(*broken)->IsSignedByMaker(byMaker));
}

// What minizip sees of a member, and the archive comment.
struct ZipView {
  // Stays false when minizip cannot open the file as an archive at all.
  bool opened = false;
  // Holds the member's bytes, or a marker text that can never equal the image when the CRC check
  // or a read fails.
  std::string member;
  uLong commentSize = 0;
};

// Reads the archive the way minizip does: first the comment length from the global info, then the
// member, looked up case-sensitively (third argument 1) and read in 4096-byte chunks.
ZipView ReadWithMinizip(const std::string& path, const char* member) {
  ZipView view;
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return view;
  view.opened = true;
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(zip, &info) == UNZ_OK) view.commentSize = info.size_comment;
  if (unzLocateFile(zip, member, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[4096];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) view.member.append(buffer, static_cast<std::size_t>(n));
    // unzCloseCurrentFile reports a CRC mismatch once the member has been read to its end. A
    // negative n is a read error.
    if (unzCloseCurrentFile(zip) != UNZ_OK || n < 0) view.member = "(CRC or read error)";
  }
  unzClose(zip);
  return view;
}

TEST_F(CodeSignature, SignedZipStaysValidForEveryReader) {
  // Made by python's zipfile.
  const std::string image = SampleContent();
  WriteFile(temp_ / "image.bin", image);
  // The archive is made by Python: argv[1] is the zip path, argv[2] the archive comment and
  // argv[3] the image, stored deflated as fw/image.bin, with a small text member beside it.
  const std::string makeZip =
      "python3 -c \"import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
      "z.write(sys.argv[3], 'fw/image.bin'); z.writestr('notes.txt', 'hello')\n"
      "z.comment = sys.argv[2].encode(); z.close()\" ";

  const struct {
    const char* name;
    std::string comment;
    // The comment length readers see after signing. With no comment, the trailer's kSize bytes are
    // the comment. With "release 5" the length stays 9, so readers do not count the trailer as
    // part of the comment.
    std::size_t commentSize;   // after signing
  } cases[] = {
      {"without a comment: the trailer becomes the comment", "", sigtrailer::kSize},
      {"with a comment: the trailer follows it", "release 5", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = temp_ / "package.zip";
    // Removed so that each case starts from a new archive.
    fs::remove(zip);
    const auto [made, madeOutput] = Shell(makeZip + Quote(zip) + " '" + c.comment + "' " + Quote(temp_ / "image.bin"));
    ASSERT_EQ(made, 0) << madeOutput;
    // The size before signing. After two signings it must have grown by exactly one trailer, so
    // the second signing replaced the first trailer instead of adding another.
    const auto unsignedSize = fs::file_size(zip);

    // Signed by another key, then signed again by the maker: one trailer, the comment set right.
    Sign(otherPem_, zip);
    Sign(makerPem_, zip);
    EXPECT_EQ(fs::file_size(zip), unsignedSize + sigtrailer::kSize);
    EXPECT_TRUE(AcceptedByMaker(zip));

    const ZipView view = ReadWithMinizip(zip, "fw/image.bin");
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.member, image);
    EXPECT_EQ(view.commentSize, c.commentSize);

    // unzip -t checks each member's CRC. Any "warning" in its output also fails the case.
    const auto [tested, testOutput] = Shell("unzip -t " + Quote(zip));
    EXPECT_EQ(tested, 0) << testOutput;
    EXPECT_NE(testOutput.find("No errors detected"), std::string::npos) << testOutput;
    EXPECT_EQ(testOutput.find("warning"), std::string::npos) << testOutput;

    // -W error turns Python warnings into errors. The script checks every CRC and the text member,
    // then prints the comment length that Python sees.
    const auto [read, readOutput] = Shell(
        "python3 -W error -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None and z.read('notes.txt') == b'hello'\n"
        "print(len(z.comment))\" " + Quote(zip));
    EXPECT_EQ(read, 0) << readOutput;
    EXPECT_EQ(readOutput, std::to_string(c.commentSize) + "\n");
  }
}

TEST_F(CodeSignature, SignedProgramRunsAndSignedLibraryLoads) {
  const std::string program = temp_ / "true";
  fs::copy_file("/bin/true", program);
  Sign(makerPem_, program);
  EXPECT_TRUE(AcceptedByMaker(program));
  // The copy keeps the permissions of /bin/true, so it is still executable after signing; running
  // it below shows the trailer does not stop it from starting.
  EXPECT_TRUE(fs::status(program).permissions() == fs::status("/bin/true").permissions()) << "still a program";
  const auto [status, output] = Shell(Quote(program));
  EXPECT_EQ(status, 0) << output;

  const std::string library = temp_ / "libprobe.so";
  fs::copy_file(CORVAN_SIG_PROBE, library);
  Sign(makerPem_, library);
  EXPECT_TRUE(AcceptedByMaker(library));
  // RTLD_NOW resolves every symbol while loading. A library the trailer had broken would fail
  // here, not at a later call.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto* answer = reinterpret_cast<int (*)()>(dlsym(handle, "corvan_probe_answer"));
  ASSERT_NE(answer, nullptr);
  // The probe library is expected to answer 42. A right answer shows its code still works after
  // signing.
  EXPECT_EQ(answer(), 42);
  dlclose(handle);
}

TEST_F(CodeSignature, SignedListEndsInItsOwnLineWithoutFields) {
  // One list ends in CRLF; the other has no line end after its last entry, so the signer must add
  // one before the trailer.
  for (const std::string& list : {std::string("A20|2.6.0.1|fw/a20.zip\r\nA30|1.0.0.4|fw/a30.zip\r\n"),
                                  std::string("A20|2.6.0.1|fw/a20.zip\nA30|1.0.0.4|fw/a30.zip")}) {
    const std::string file = temp_ / "list.txt";
    WriteFile(file, list);
    Sign(makerPem_, file);
    EXPECT_TRUE(AcceptedByMaker(file));

    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    // Splits the signed file into lines, dropping a trailing '\r' and any empty lines. What
    // remains should be the two entries and then the signature line.
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u) << list;
    EXPECT_EQ(lines[1], "A30|1.0.0.4|fw/a30.zip") << "the last entry is whole";
    EXPECT_EQ(lines[2].rfind(";CVSIG1 ", 0), 0u);
    // The signature line holds no '|', so a reader that splits entries on '|' finds no fields in
    // it.
    EXPECT_EQ(lines[2].find('|'), std::string::npos);
  }
}

TEST_F(CodeSignature, ToolReportsWhatItDid) {
  struct stat info {};
  ASSERT_EQ(stat(makerPem_.c_str(), &info), 0);
  // keygen leaves the private key readable and writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "a private key is the owner's alone";
  // "public" derives, from the private key, the same key text that keygen printed.
  EXPECT_EQ(LastLine(Tool("public " + Quote(makerPem_)).second), makerKey_);

  const std::string signedFile = temp_ / "signed.bin", plain = temp_ / "plain.bin", link = temp_ / "link.bin";
  WriteFile(signedFile, SampleContent());
  WriteFile(plain, SampleContent());
  WriteFile(temp_ / "garbage.pem", "not a key\n");
  // Kept so that the refused keygen below can be shown to leave the existing key untouched.
  const std::string pemBefore = ReadFile(makerPem_);

  // Signing through a link signs the file and keeps the link.
  fs::create_symlink(signedFile, link);
  Sign(makerPem_, link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(AcceptedByMaker(signedFile));

  // Exit status 1 means a file or key file failed. Status 2 means the arguments themselves were
  // wrong, such as a missing file operand or a key that is not base64.
  const struct {
    std::string arguments;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"keygen " + Quote(makerPem_), 1, {"exists"}},
      {"sign " + Quote(temp_ / "none.pem") + " " + Quote(plain), 1, {"none.pem", "No such file"}},
      {"sign " + Quote(temp_ / "garbage.pem") + " " + Quote(plain), 1, {"garbage.pem: not an unencrypted PEM"}},
      {"public " + Quote(temp_ / "garbage.pem"), 1, {"not an unencrypted PEM"}},
      {"verify " + makerKey_ + " " + Quote(signedFile), 0, {"signed.bin: good signature"}},
      {"verify " + otherKey_ + " " + Quote(signedFile) + " " + Quote(plain) + " " + Quote(temp_ / "none.bin"), 1,
       {"signed.bin: BAD signature", "plain.bin: not signed", "none.bin: cannot be read"}},
      {"verify not-a-key " + Quote(signedFile), 2, {"not base64"}},
      {"sign " + Quote(makerPem_), 2, {"usage"}},
  };
  for (const auto& c : cases) {
    const auto [status, output] = Tool(c.arguments);
    EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
    for (const auto& text : c.says) EXPECT_NE(output.find(text), std::string::npos) << c.arguments << "\n" << output;
  }
  EXPECT_EQ(ReadFile(makerPem_), pemBefore);
  EXPECT_EQ(ReadFile(plain), SampleContent()) << "a failed run leaves the file alone";

  // A missing file fails the run, yet the others are signed.
  const auto [status, output] = Tool("sign " + Quote(makerPem_) + " " + Quote(temp_ / "none.bin") + " " + Quote(plain));
  EXPECT_EQ(status, 1) << output;
  EXPECT_TRUE(AcceptedByMaker(plain));
  // Scans the whole temporary directory. No name holding ".cvsig-" may be left after any of the
  // runs above, successful or failed.
  for (const auto& entry : fs::directory_iterator(temp_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".cvsig-"), std::string::npos) << "no temporary file is left";
}

}  // namespace
