// The parallel collection writer: files converted and deflated on a pool. Whatever the number of
// threads, it must write the data of the plain reference writer, byte for byte the same file for
// every thread count, report what the serial order would, and keep an old file on any failure.

#include "SysexBuilders.h"
#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriterParts.h"
#include "collection/ParallelDeflate.h"
#include "collection/PatchScanner.h"
#include "collection/WorkerPool.h"
#include "support/CollectionData.h"
#include "support/FillingStream.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

using collectionwriter::buildCollectionWith;
using collectionwriter::WriterSeams;
using sysex::TempDir;

namespace
{
// One thread comes first because the loops take the first result as the reference for the others.
const int jobCounts[] = {1, 2, 3, 8};

// Deliberately without an expectation: after a failed build there may be no file, and the empty
// block then counts as the content to compare.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** The real dumps copied into `copies` folders of `temp`: distinct files, each converted on its own. */
juce::Array<PatchEntry> realCopies (const TempDir& temp, int copies)
{
    juce::StringArray folders;
    for (int k = 0; k < copies; ++k)
    {
        const auto folder = temp.file ("dumps" + juce::String (k));
        folder.createDirectory();
        for (const auto& dump :
             collectSyxFiles (juce::StringArray{testdata::realDumpsDir().getFullPathName()}))
            juce::File (dump.fileText()).copyFileTo (folder.getChildFile (dump.ownFileName()));
        folders.add (folder.getFullPathName());
    }
    return scanSyxFiles (collectSyxFiles (folders));
}

// Leaves every other option at its default; tests that need a file filter, a progress callback or
// refusal set it on the returned value.
CollectionOptions withJobs (int jobs)
{
    CollectionOptions options;
    options.jobs = jobs;
    return options;
}

/** A scratch stream in memory that a follower may read while pieces are written into it. */
class SharedScratch : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64)bytes.getDataSize(); }

    bool write (const void* data, size_t size) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return bytes.write (data, size);
    }

    bool copy (juce::int64 offset, juce::int64 size, juce::OutputStream& out)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return offset + size <= (juce::int64)bytes.getDataSize() &&
               out.write (static_cast<const char*> (bytes.getData()) + offset, (size_t)size);
    }

    const char* data() const { return static_cast<const char*> (bytes.getData()); }

private:
    std::mutex lock;
    juce::MemoryOutputStream bytes;
};

/** The zlib stream of data deflated in `segments` (cut at the given offsets), each written on a
    thread of its own, with `threads` in the pool. The pieces that a follower gets as they come
    must be those put together from the scratch stream at the end.
*/
juce::MemoryBlock deflateInSegments (const std::string& data, const std::vector<std::size_t>& cuts,
                                     int threads, std::size_t pieceBytes)
{
    WorkerPool pool (threads);
    SharedScratch scratch;
    juce::MemoryOutputStream followed;
    const InOrderOutput follower{followed,
                                 [&scratch] (juce::int64 offset, juce::int64 size, juce::OutputStream& out)
                                 { return scratch.copy (offset, size, out); }};
    ParallelDeflate deflate (scratch, pool, pieceBytes);
    deflate.follow (follower);
    std::vector<std::thread> writers;
    std::vector<std::size_t> bounds{0};
    bounds.insert (bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back (data.size());
    // The segments start from the last, so that they end in the wrong order.
    for (auto s = static_cast<int> (bounds.size()) - 2; s >= 0; --s)
        writers.emplace_back (
            [&, s]
            {
                ParallelDeflate::Segment segment (deflate, s);
                const auto begin = bounds[(std::size_t)s], end = bounds[(std::size_t)s + 1];
                // Written in uneven parts, as patches are.
                for (auto at = begin; at < end; at += 10007)
                    segment.write (data.data() + at, std::min<std::size_t> (10007, end - at));
                segment.end();
            });
    for (auto& writer : writers)
        writer.join();
    EXPECT_TRUE (deflate.finish ((int)bounds.size() - 1));
    EXPECT_EQ (deflate.piecesFollowed(), deflate.pieces().size());

    juce::MemoryOutputStream zlib;
    zlib.writeByte ((char)0x78);
    zlib.writeByte ((char)0x9c);
    for (const auto& piece : deflate.pieces())
        zlib.write (scratch.data() + piece.offset, (size_t)piece.size);
    const std::string assembled (static_cast<const char*> (zlib.getData()), zlib.getDataSize());
    EXPECT_EQ (assembled.substr (2),
               followed.getDataSize() == 0
                   ? std::string()
                   : std::string (static_cast<const char*> (followed.getData()), followed.getDataSize()));
    const auto end = ParallelDeflate::finalBlock();
    zlib.write (end.data(), end.size());
    const auto adler = deflate.adler();
    for (const int shift : {24, 16, 8, 0})
        zlib.writeByte ((char)(adler >> shift));
    EXPECT_EQ (deflate.length(), data.size());
    return zlib.getMemoryBlock();
}

/** Bytes that compress somewhat, like a value tree: runs of words with random numbers. */
std::string sampleData (std::size_t size, int seed)
{
    juce::Random random (seed);
    std::string data;
    while (data.size() < size)
        data += "PARAM id value " + std::to_string (random.nextInt (500)) + (random.nextBool() ? "\n" : " ");
    // The last phrase usually runs past the wanted size and is cut off here, so the length is
    // exact; size 0 gives an empty string.
    data.resize (size);
    return data;
}
} // namespace

TEST (ParallelDeflate, PiecesInflateToTheDataAndDoNotDependOnThreads)
{
    // Sizes and cuts sit on the borders: 131072 is exactly two pieces of 65536, and the cuts of
    // the "empty segments" row give four empty segments around two of 150000 bytes.
    const struct
    {
        const char* what;
        std::size_t size;
        std::vector<std::size_t> cuts;
        std::size_t pieceBytes;
    } cases[] = {
        {"nothing", 0, {}, 65536},
        {"less than a window", 1000, {}, 65536},
        {"one segment, many pieces", 700000, {}, 65536},
        {"a piece exactly full", 131072, {}, 65536},
        {"segments shorter than the window", 200000, {10, 20, 30000, 30001}, 65536},
        {"empty segments", 300000, {0, 0, 150000, 150000, 300000}, 65536},
        {"pieces of the default size", 1500000, {400000, 1000000}, deflatePieceBytes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto data = sampleData (c.size, (int)c.size);
        const auto one = deflateInSegments (data, c.cuts, 1, c.pieceBytes);
        const auto inflated = testsupport::inflate (one);
        // Only the single-threaded stream is inflated. The others must equal it byte for byte, so
        // they hold the same data.
        EXPECT_EQ (std::string ((const char*)inflated.getData(), inflated.getSize()), data);
        for (const auto threads : {2, 5})
            EXPECT_TRUE (deflateInSegments (data, c.cuts, threads, c.pieceBytes) == one) << threads;

        // Priming every piece with the window before it keeps the size close to one stream's.
        if (c.size > 100000)
        {
            // At most one percent above a single stream. Short inputs are left out because a few
            // bytes of block overhead would already exceed that share.
            EXPECT_LT ((double)one.getSize(),
                       1.01 * (double)testsupport::compress (data.data(), data.size()).getSize());
        }
    }
}

TEST (ParallelWriterRealDumps, SameFileForEveryThreadCountWithThePlainData)
{
    TempDir temp;
    const auto entries = realCopies (temp, 3);
    ASSERT_GT (entries.size(), 1400);

    juce::MemoryBlock first;
    for (const auto jobs : jobCounts)
    {
        SCOPED_TRACE (jobs);
        // A folder for each thread count lets the check below count what one build leaves there,
        // while the file name, and with it the message, stays the same.
        const auto out = temp.file ("j" + juce::String (jobs) + "/Archive.qvelCol");
        const auto result = buildCollection (entries, "Archive", out, withJobs (jobs));
        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (result.message,
                   "Wrote " + juce::String (entries.size()) + " patch(es) to Archive.qvelCol");
        // Nothing is left beside the file: neither the scratch file nor the temporary file.
        EXPECT_EQ (out.getParentDirectory().getNumberOfChildFiles (
                       juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") +
                       out.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(),
                   1);
        const auto bytes = fileBytes (out);
        // The first round compares the file with itself; from then on every thread count is held
        // against it.
        if (first.isEmpty())
            first = bytes;
        EXPECT_TRUE (bytes == first) << "compressed bytes differ from those of one thread";
    }

    const auto data = testsupport::inflate (first);
    ASSERT_GT (data.getSize(), 0u);
    EXPECT_LE ((double)first.getSize(), 1.01 * (double)testsupport::compress (data).getSize());

    // The plain writer holds about 1 MiB per patch: every fourth entry of one copy.
    juce::Array<PatchEntry> some;
    // The entries of three equal copies follow one another, so a third of the list is one copy.
    for (int i = 0; i < entries.size() / 3; i += 4)
        some.add (entries[i]);
    const auto plainFile = temp.file ("plain.qvelCol"), parallelFile = temp.file ("parallel.qvelCol");
    ASSERT_TRUE (buildCollectionPlain (some, "Archive", plainFile).success);
    ASSERT_TRUE (buildCollection (some, "Archive", parallelFile, withJobs (4)).success);
    // The two writers cut the compressed stream differently, so only the inflated data can be
    // equal.
    EXPECT_TRUE (testsupport::inflate (fileBytes (parallelFile)) ==
                 testsupport::inflate (fileBytes (plainFile)));
}

TEST (ParallelWriterProperty, RandomListsGiveThePlainDataAndOneOutcomeForAllThreadCounts)
{
    TempDir temp;
    const auto entries = realCopies (temp, 2);
    std::vector<DumpSource> files;
    for (const auto& entry : entries)
        if (std::find (files.begin(), files.end(), entry.sourceFile) == files.end())
            files.push_back (entry.sourceFile);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        juce::Random random (round + 1);

        // Runs of consecutive entries of random files, so files interleave (A, B, A) and repeat;
        // some renamed, some with bytes no converted patch has.
        juce::Array<PatchEntry> list;
        while (list.size() < 40 + random.nextInt (60))
        {
            const auto file = files[(std::size_t)random.nextInt ((int)files.size())];
            juce::Array<PatchEntry> ofFile;
            for (const auto& entry : entries)
                if (entry.sourceFile == file)
                    ofFile.add (entry);
            const auto start = random.nextInt (ofFile.size());
            for (int i = start; i < juce::jmin (ofFile.size(), start + 1 + random.nextInt (12)); ++i)
            {
                auto entry = ofFile[i];
                if (random.nextInt (8) == 0)
                    entry.name = "Renamed " + juce::String (list.size());
                if (random.nextInt (15) == 0)
                    static_cast<char*> (entry.sysex.getData())[7] ^= 0x01;
                list.add (entry);
            }
        }
        if (round == 5)
        {
            auto missing = list[3];
            missing.sourceFile = testdata::source (temp.file ("gone/Gone.syx"));
            list.insert (list.size() / 2, missing);
        }

        const auto plainFile = temp.file ("plain/Round.qvelCol");
        const auto plain = buildCollectionPlain (list, "Round", plainFile);
        const auto plainData =
            plain.success ? testsupport::inflate (fileBytes (plainFile)) : juce::MemoryBlock();

        CollectionResult firstResult;
        juce::MemoryBlock firstBytes;
        for (const auto jobs : jobCounts)
        {
            SCOPED_TRACE ("jobs " + juce::String (jobs));
            const auto out = temp.file ("j" + juce::String (jobs) + "/Round.qvelCol");
            const auto result = buildCollection (list, "Round", out, withJobs (jobs));
            EXPECT_EQ (result.success, plain.success);
            EXPECT_EQ (result.message, plain.message);
            if (jobs == jobCounts[0])
            {
                firstResult = result;
                firstBytes = fileBytes (out);
                if (plain.success)
                {
                    EXPECT_TRUE (testsupport::inflate (firstBytes) == plainData);
                }
                continue;
            }
            EXPECT_TRUE (fileBytes (out) == firstBytes);
            ASSERT_EQ (result.leftOut.size(), firstResult.leftOut.size());
            for (std::size_t i = 0; i < result.leftOut.size(); ++i)
            {
                EXPECT_EQ (result.leftOut[i].entryIndex, firstResult.leftOut[i].entryIndex);
                EXPECT_EQ (result.leftOut[i].reason, firstResult.leftOut[i].reason);
            }
            EXPECT_EQ (result.warnings, firstResult.warnings);
        }

        // Small pieces and small budgets: files wait for one another, first pieces wait for their
        // dictionaries, and a patch waits packed; the data stays the plain writer's, and one
        // tuning gives one file for any number of threads.
        for (const auto budget : {std::size_t (1), std::size_t (3) << 20})
        {
            StreamTuning tuning;
            tuning.pieceBytes = deflateWindowBytes;
            tuning.budgetBytes = budget;
            WriterSeams seams;
            seams.tuning = tuning;
            juce::MemoryBlock tunedBytes;
            for (const auto jobs : {2, 8})
            {
                SCOPED_TRACE ("budget " + juce::String ((juce::int64)budget) + ", jobs " +
                              juce::String (jobs));
                const auto out = temp.file ("tuned" + juce::String (jobs) + "/Round.qvelCol");
                const auto result = buildCollectionWith (list, "Round", out, withJobs (jobs), seams);
                EXPECT_EQ (result.message, plain.message);
                if (!plain.success)
                    continue;
                const auto bytes = fileBytes (out);
                EXPECT_TRUE (testsupport::inflate (bytes) == plainData);
                if (tunedBytes.isEmpty())
                    tunedBytes = bytes;
                EXPECT_TRUE (bytes == tunedBytes);
                EXPECT_EQ (result.leftOut.size(), firstResult.leftOut.size());
            }
        }

        // Refused when anything would be left out: nothing is written, whatever the threads.
        if (!firstResult.leftOut.empty())
        {
            auto options = withJobs (3);
            options.refuseLeftOut = true;
            const auto refused =
                buildCollection (list, "Round", temp.file ("refused/Round.qvelCol"), options);
            EXPECT_FALSE (refused.success);
            EXPECT_FALSE (temp.file ("refused/Round.qvelCol").exists());
        }
    }
}

TEST (ParallelWriterFailures, NamesTheFirstFailingFileInListOrderWhateverFinishesFirst)
{
    TempDir temp;
    const auto entries = realCopies (temp, 2);
    const auto bad = temp.write ("bad/Bad.syx", juce::MemoryBlock ("no patch here", 13));
    const auto empty = temp.write ("bad/Empty.syx", {});
    auto entryOf = [&] (const juce::String& path)
    {
        auto entry = entries[0];
        entry.sourceFile = testdata::source (path);
        return entry;
    };

    // Big files before and between the failing ones, so that a later one may fail first.
    juce::Array<PatchEntry> list;
    list.addArray (entries, 0, 300);
    list.add (entryOf (empty));
    list.addArray (entries, 300, 300);
    list.add (entryOf (bad));

    const auto plain = buildCollectionPlain (list, "Bad", temp.file ("out/Bad.qvelCol"));
    ASSERT_TRUE (plain.message.startsWith ("Failed converting Empty.syx\n")) << plain.message;
    for (const auto jobs : jobCounts)
    {
        SCOPED_TRACE (jobs);
        const auto result = buildCollection (list, "Bad", temp.file ("out/Bad.qvelCol"), withJobs (jobs));
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.message, plain.message);
        EXPECT_TRUE (result.leftOut.empty());
    }
    EXPECT_FALSE (temp.file ("out").exists() &&
                  temp.file ("out").getNumberOfChildFiles (juce::File::findFiles, "*") > 0);
}

TEST (ParallelWriterFailures, ThreadsThatCannotStartFailTheWriteAndTheOthersAreJoined)
{
    // Starts `allowed` threads, then fails as the system does when it has no more.
    const auto starterOf = [] (int allowed, std::atomic<int>& started)
    {
        return [allowed, &started] (std::function<void()> body)
        {
            if (started >= allowed)
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread (std::move (body));
        };
    };

    for (const auto allowed : {0, 2})
    {
        SCOPED_TRACE (allowed);
        std::atomic<int> started{0};
        {
            WorkerPool pool (5, starterOf (allowed, started));
            EXPECT_EQ (pool.size(), 5);
            EXPECT_EQ (pool.started(), allowed);
            EXPECT_FALSE (pool.ok());
        } // the threads that run are joined here
        EXPECT_EQ (started.load(), allowed);

        TempDir temp;
        const auto out = temp.file ("out/Pool.qvelCol");
        ASSERT_TRUE (out.getParentDirectory().createDirectory() && out.replaceWithText ("old collection"));
        const auto entries = scanSyxFile (testdata::source (testdata::realDump ("rubidium_XP_94.syx")));
        std::atomic<int> again{0};
        WriterSeams seams;
        seams.threadStarter = starterOf (allowed, again);
        const auto result = buildCollectionWith (entries, "Pool", out, withJobs (4), seams);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.message,
                   "Failed to write " + out.getFullPathName() + ": could not start 4 threads");
        EXPECT_EQ (out.loadFileAsString(), "old collection");
        EXPECT_EQ (out.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }
}

TEST (ParallelWriterFailures, ADiskFullPartWayKeepsTheOldFileWithAnyThreads)
{
    TempDir temp;
    const auto entries = realCopies (temp, 2);
    const auto target = temp.file ("out/Mine.qvelCol");
    ASSERT_TRUE (buildCollection (entries, "Mine", target).success);
    const auto size = (size_t)target.getSize();
    const juce::String oldContent ("the collection the user already had");
    ASSERT_TRUE (target.replaceWithText (oldContent));

    // Full at once, inside the pieces, and one byte before the end (the scratch file fits then,
    // the collection does not).
    for (const auto jobs : {1, 4, 8})
    {
        for (const size_t capacity : {(size_t)0, (size_t)1, size / 2, size - 1})
        {
            SCOPED_TRACE ("jobs " + juce::String (jobs) + ", room " + juce::String ((juce::int64)capacity));
            WriterSeams seams;
            seams.fileFilter = testsupport::fillsAfter (capacity);
            const auto result = buildCollectionWith (entries, "Mine", target, withJobs (jobs), seams);
            EXPECT_FALSE (result.success);
            EXPECT_EQ (result.message, "Failed to write " + target.getFullPathName());
            EXPECT_EQ (target.loadFileAsString(), oldContent);
            EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(),
                       1);
        }
    }

    WriterSeams seams;
    seams.fileFilter = testsupport::fillsAfter (size);
    EXPECT_TRUE (buildCollectionWith (entries, "Mine", target, withJobs (4), seams).success);
    EXPECT_EQ ((size_t)target.getSize(), size);
}

TEST (ParallelWriterFailures, ATemporaryFileThatFailsWhileThePiecesGoInIsWrittenAgain)
{
    TempDir temp;
    const auto entries = realCopies (temp, 2);
    const auto reference = temp.file ("reference/Mine.qvelCol");
    ASSERT_TRUE (buildCollection (entries, "Mine", reference, withJobs (4)).success);

    // The streams come in the order the files are opened: the scratch file, the temporary file the
    // pieces go into as they come, and the one written again at the end. Only the second fails:
    // the pieces that went into it before are read back from it (the scratch file gave them back),
    // the others from the scratch file.
    for (const auto jobs : {1, 4})
    {
        SCOPED_TRACE ("jobs " + juce::String (jobs));
        int opened = 0;
        WriterSeams seams;
        seams.fileFilter = [&opened] (juce::OutputStream& stream) -> std::unique_ptr<juce::OutputStream>
        {
            return std::make_unique<testsupport::FillingStream> (
                stream, ++opened == 2 ? 100000 : std::numeric_limits<size_t>::max());
        };
        const auto target = temp.file ("out" + juce::String (jobs) + "/Mine.qvelCol");
        const auto result = buildCollectionWith (entries, "Mine", target, withJobs (jobs), seams);
        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (opened, 3);
        EXPECT_TRUE (fileBytes (target) == fileBytes (reference));
        EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    }
}

TEST (ParallelWriterProgress, CountsEveryEntryOnceRisingToTheTotal)
{
    TempDir temp;
    const auto entries = realCopies (temp, 2);
    for (const auto jobs : {1, 4})
    {
        SCOPED_TRACE (jobs);
        // The callback may run on several threads at once, so the vector is guarded. After the
        // build has returned it is read without the lock.
        std::mutex lock;
        std::vector<std::pair<int, int>> calls;
        auto options = withJobs (jobs);
        options.progress = [&] (int done, int total)
        {
            std::lock_guard<std::mutex> guard (lock);
            calls.emplace_back (done, total);
        };
        const auto out = temp.file ("Progress.qvelCol");
        ASSERT_TRUE (buildCollection (entries, "Progress", out, options).success);

        // At least three reports, so that a single call at the end would not pass as progress.
        ASSERT_GE (calls.size(), 3u);
        EXPECT_EQ (calls.back(), std::make_pair (entries.size(), entries.size()));
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_EQ (calls[i].second, entries.size());
            EXPECT_GT (calls[i].first, 0);
            if (i > 0)
            {
                // Neighbouring reports may repeat a count, but it must never fall back, even with
                // several threads reporting.
                EXPECT_GE (calls[i].first, calls[i - 1].first);
            }
        }
        // About once per file or piece, not once per patch.
        const auto pieces = testsupport::inflate (fileBytes (out)).getSize() / deflatePieceBytes + 1;
        // The division drops a piece that is not full and the added one brings it back. The bound
        // depends on the size of the data and not on the number of entries, so a report per patch
        // would break it.
        EXPECT_LE (calls.size(), pieces + 8 + 2);
    }
}
