/*
 * Pins down which file ChooseDocumentFile takes as the document: a given parameter first, then a
 * package beside the executable with the same stem, then the executable itself with the offset
 * held in its last four bytes. The tests write tiny files into a scratch folder and check the
 * returned choice, or the text of the exception raised when the executable can't be read.
 */
#include "app/document_file.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/exception.h"
#include "tests/support/message_of.h"
#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

namespace fs = std::filesystem;

using test_support::MessageOf;

class DocumentFileTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before a test uses the path.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }

    // Must stay declared before dir_, which is bound to this object's path while the fixture is
    // being built.
    vqx::test_support::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.Path();
};

TEST_F(DocumentFileTest, AParameterWinsOverAPackageBesideTheExecutable)
{
    fs::path exe = Write("viewer", std::string("code") + std::string(4, '\0'));
    Write("viewer.vqx", "package");
    DocumentChoice choice = ChooseDocumentFile("/docs/manual.vqx", exe);
    EXPECT_EQ(choice.DocumentFile, "/docs/manual.vqx");
    EXPECT_FALSE(choice.EmbeddedPackage);
    EXPECT_EQ(choice.PackageOffset, 0);
}

TEST_F(DocumentFileTest, APackageBesideTheExecutableIsReadWithoutTheExecutablesTrailer)
{
    // The executable's own trailer would claim a package at 0x01020304.
    fs::path exe = Write("viewer", std::string("code\x04\x03\x02\x01", 8));
    fs::path beside = Write("viewer.vqx", "package");
    DocumentChoice choice = ChooseDocumentFile("", exe);
    EXPECT_EQ(choice.DocumentFile, beside.string());
    EXPECT_FALSE(choice.EmbeddedPackage);
}

TEST_F(DocumentFileTest, OtherwiseTheExecutableIsTheDocumentAndItsLastFourBytesTellWhere)
{
    // The length of 12 is given because the literal holds zero bytes, which would otherwise end
    // the string early. The trailer 04 00 00 00 is read low byte first and gives offset 4.
    fs::path carrying = Write("tour", std::string("code....\x04\x00\x00\x00", 12));
    DocumentChoice choice = ChooseDocumentFile("", carrying);
    EXPECT_EQ(choice.DocumentFile, carrying.string());
    EXPECT_TRUE(choice.EmbeddedPackage);
    EXPECT_EQ(choice.PackageOffset, 4);

    fs::path plain = Write("vqxview", std::string("code") + std::string(4, '\0'));
    EXPECT_EQ(ChooseDocumentFile("", plain).PackageOffset, 0) << "a plain viewer carries no document";
}

TEST_F(DocumentFileTest, AnExecutableThatCannotBeReadRaises)
{
    const fs::path gone = dir_ / "gone";
    EXPECT_EQ(MessageOf<base::FileOpenError>([&] { ChooseDocumentFile("", gone); }),
              "Cannot open file \"" + gone.string() + "\": No such file or directory");
    // Two bytes can be opened but can't fill a four-byte trailer, so this raises ReadError where
    // the absent file raises FileOpenError.
    const fs::path tiny = Write("tiny", "ab");
    EXPECT_EQ(MessageOf<base::ReadError>([&] { ChooseDocumentFile("", tiny); }),
              "Stream read error: \"" + tiny.string() + "\" is too short to hold a package trailer");
}

}  // namespace
}  // namespace vqx::app
