// A small package made by the writer, then damaged every way a short run can reach: cut at every length,
// and one random bit flipped at a time. list, verify, cat, text and extract run on each in-process. None
// may crash or hang, none may pass damaged data off as good (extract may write no file that is not a
// sound member's bytes, and leave no temporary file), and none may hold more memory than its bound.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/stream.h"
#include "compress/item_header.h"
#include "package/package.h"
#include "package/package_writer.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/page_commands.h"

// Live bytes of everything allocated through operator new, and the most there were at once, so that a
// command's memory is measured by what it asked for, whatever the sanitizers keep aside.
namespace {
std::atomic<size_t> liveBytes{0}, peakBytes{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t live = liveBytes += size;
    for (size_t peak = peakBytes; live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* p) noexcept
{
    if (!p)
        return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes -= *static_cast<size_t*>(block);
    std::free(block);
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

using namespace vqx;

namespace {

// What a package of a few KB may cost a command, whatever its size fields claim.
constexpr size_t kMemoryBound = 32u << 20;

struct Outcome {
    int code = -1;
    std::string out;
    size_t peak = 0;
};

// The package as bytes in an in-memory file, named by a path the commands open like any other.
class ScratchFile {
public:
    ScratchFile(const char* name) : fd_(memfd_create(name, 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
    ~ScratchFile() { ::close(fd_); }
    void Fill(const std::vector<uint8_t>& bytes) const
    {
        ASSERT_EQ(ftruncate(fd_, 0), 0);
        if (!bytes.empty()) {
            ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        }
    }
    std::string Contents() const
    {
        std::string text(static_cast<size_t>(lseek(fd_, 0, SEEK_END)), '\0');
        if (!text.empty() && pread(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            text.clear();
        return text;
    }
    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

class DamageSweep : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "damage_sweep";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Prepare(false)); }

    // The sound package, its directory raw (as the writer makes it) or compressed.
    void Prepare(bool compressedDirectory)
    {
        base::MemoryStream bytes;
        package::PackageWriter writer(bytes);
        writer.Layout.compressedDirectory = compressedDirectory;
        writer.Settings.HomePage = "INDEX.HTM";
        std::string page = "<html><head><title>Sweep</title></head><body><h1>A page to damage</h1>";
        for (int i = 0; i < 12; ++i)
            page += "<p>Paragraph " + std::to_string(i) + " links to <a href=\"sub/page.htm\">the other page</a>.";
        page += "</body></html>";
        writer.AddMember("INDEX.HTM", page);
        writer.AddMember("PIC.GIF", "GIF89a\x01\x00\x01\x00 a pretend image, stored as it is");
        writer.AddMember("SUB\\PAGE.HTM", "<p>the other page</p>");
        writer.Finish();
        good_ = bytes.Bytes();

        package_.Fill(good_);
        good_read_ = ReadAll();
        ASSERT_TRUE(good_read_.opened);
        original_ = RunAll();
        ASSERT_EQ(original_[0].code, 0) << "list";
        ASSERT_EQ(original_[1].code, 0) << "verify";
        ASSERT_EQ(original_[2].code, 0) << "cat";
        ASSERT_EQ(original_[3].code, 0) << "text";
        ASSERT_NE(original_[3].out.find("Paragraph 11"), std::string::npos);
        ASSERT_EQ(original_[4].code, 0) << "extract";
        good_files_ = ExtractedFiles();
        ASSERT_EQ(good_files_.size(), 3u);
    }

    void TearDown() override { std::filesystem::remove_all(extracted_); }

    // What extract left: the bytes of each file, and in strays the temporary files among them.
    std::multiset<std::string> ExtractedFiles(std::vector<std::string>* strays = nullptr) const
    {
        std::multiset<std::string> files;
        if (!std::filesystem::exists(extracted_))
            return files;  // the package did not open
        for (const auto& entry : std::filesystem::recursive_directory_iterator(extracted_)) {
            const std::string name = entry.path().filename().string();
            if (strays && name.rfind(".vqx", 0) == 0)
                strays->push_back(name);
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files.insert(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            }
        }
        return files;
    }

    // One command in-process, its standard output caught and standard error discarded.
    Outcome Run(int (*command)(const tool::CommandArgs&), const tool::CommandArgs& args)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        const int savedOut = dup(1), savedErr = dup(2);
        ScratchFile out("out");
        const int devNull = ::open("/dev/null", O_WRONLY);
        dup2(out.Descriptor(), 1);
        dup2(devNull, 2);
        Outcome outcome;
        const size_t before = liveBytes;
        peakBytes = before;
        try {
            outcome.code = command(args);
        } catch (const std::exception&) {
            outcome.code = 1;  // what the dispatcher turns an error into
        }
        outcome.peak = peakBytes - before;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        ::close(savedOut);
        ::close(savedErr);
        ::close(devNull);
        outcome.out = out.Contents();
        return outcome;
    }

    std::vector<Outcome> RunAll()
    {
        const std::string& path = package_.Path();
        std::filesystem::remove_all(extracted_);
        return {Run(tool::RunList, {path}), Run(tool::RunVerify, {path}), Run(tool::RunCat, {path, "INDEX.HTM"}),
                Run(tool::RunText, {path}), Run(tool::RunExtract, {path, "-C", extracted_.string()})};
    }

    // What the format vouches for in a package: the directory and the records as they are, the settings
    // record and each member's bytes by their size and byte sum, which is all a checksum can check (two
    // bytes that change places keep it). Fields nobody reads (the archive header, file stamps, reserved
    // bytes) are left out.
    struct Reading {
        bool opened = false;
        std::string settings;
        std::vector<std::string> names;
        std::vector<std::string> members;  // record fields and expanded bytes, or the error
        bool operator==(const Reading&) const = default;
    };
    Reading ReadAll()
    {
        Reading reading;
        package::Package pkg;
        try {
            pkg.Open(package_.Path(), false, [](const std::string&) {});
        } catch (const std::exception&) {
            return reading;
        }
        reading.opened = true;
        const auto record = pkg.Settings.Serialize();
        reading.settings = Vouched(record.data(), record.size());
        for (size_t i = 0; i < pkg.MemberNames().Count(); ++i) {
            reading.names.push_back(pkg.MemberNames()[i] + "@" + std::to_string(pkg.MemberNames().ObjectAt(i)));
            std::string member;
            try {
                std::string stored;
                const package::MemberRecord r = pkg.ReadMemberRecord(i, &stored);
                member = stored + " " + std::to_string(r.FullSize) + " " + std::to_string(r.CompressedSize) + " " +
                         std::to_string(static_cast<int>(r.Method)) + " " + std::to_string(r.CheckSum) + " " +
                         std::to_string(r.Locked) + " ";
                base::MemoryStream bytes;
                pkg.ExpandMemberAt(i, bytes);
                member += Vouched(bytes.Memory(), bytes.Bytes().size());
            } catch (const std::exception& e) {
                member += e.what();
            }
            reading.members.push_back(member);
        }
        return reading;
    }

    static std::string Vouched(const uint8_t* bytes, size_t size)
    {
        return std::to_string(size) + " bytes summing to " + std::to_string(compress::ByteSum(bytes, size));
    }

    // what: how the package was damaged.
    void Check(const std::vector<uint8_t>& damaged, const std::string& what)
    {
        package_.Fill(damaged);
        // Damage that leaves all the format vouches for as it was cannot be told from a sound package.
        const bool undetectable = ReadAll() == good_read_;
        alarm(30);  // a hang ends the test rather than the run
        const std::vector<Outcome> outcomes = RunAll();
        alarm(0);
        static const char* const kNames[] = {"list", "verify", "cat", "text", "extract"};
        for (size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_LE(outcomes[i].peak, kMemoryBound) << kNames[i] << ", " << what;
            // Whatever succeeds gives what the sound package gave: no damage passes for data.
            // list shows the records as they stand; their names at least must be the directory's.
            if (outcomes[i].code == 0 && i == 0) {
                for (const char* name : {"  INDEX.HTM\n", "  PIC.GIF\n", "  SUB\\PAGE.HTM\n", "\n3 members, "})
                    EXPECT_NE(outcomes[i].out.find(name), std::string::npos) << "list, " << what << ": " << outcomes[i].out;
            } else if (outcomes[i].code == 0 && i != 1 && i != 4 && !undetectable) {
                EXPECT_EQ(outcomes[i].out, original_[i].out) << kNames[i] << " passed damage off as good, " << what;
            }
        }
        if (!undetectable) {
            EXPECT_NE(outcomes[1].code, 0) << "verify found nothing wrong, " << what;
        }
        // Damage may change or drop names (the directory vouches for none), so extract is held to the
        // bytes it wrote, whether it went through or failed part way.
        std::vector<std::string> strays;
        for (const std::string& file : ExtractedFiles(&strays))
            EXPECT_TRUE(undetectable || good_files_.count(file) == 1) << "extract wrote damaged bytes, " << what;
        EXPECT_TRUE(strays.empty()) << "extract left " << strays.front() << ", " << what;
        ++checked_;
    }

    static QGuiApplication* app_;
    ScratchFile package_{"package"};
    std::vector<uint8_t> good_;
    Reading good_read_;
    std::vector<Outcome> original_;
    const std::filesystem::path extracted_ =
        std::filesystem::temp_directory_path() / ("vqx_damage_sweep_" + std::to_string(::getpid()));
    std::multiset<std::string> good_files_;
    size_t checked_ = 0;
};

QGuiApplication* DamageSweep::app_ = nullptr;

TEST_F(DamageSweep, CutAtEveryLength)
{
    for (size_t length = 0; length < good_.size(); ++length)
        Check(std::vector<uint8_t>(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(length)),
              "cut to " + std::to_string(length) + " bytes");
    EXPECT_EQ(checked_, good_.size());
}

TEST_F(DamageSweep, AThousandSingleBitFlipsInEachDirectoryForm)
{
    for (bool compressed : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(Prepare(compressed));
        std::mt19937 random(20261222);
        for (int i = 0; i < 1000; ++i) {
            std::vector<uint8_t> damaged = good_;
            const size_t at = random() % damaged.size();
            const int bit = static_cast<int>(random() % 8);
            damaged[at] ^= static_cast<uint8_t>(1 << bit);
            Check(damaged, std::string(compressed ? "compressed" : "raw") + " directory, bit " +
                               std::to_string(bit) + " of byte " + std::to_string(at));
        }
    }
}

}  // namespace
