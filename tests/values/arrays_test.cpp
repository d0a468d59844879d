// Number and text arrays (storage, capacities, bounds), data lists, CallByName and
// DebugOutput; runtime errors end the process with exit code 0 and the code recorded.
#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kestrel.h"

namespace kestrel {
namespace {

// Prints the recorded error code at process exit, so a death test can match it.
void ReportErrorCodeAtExit() {
    // The handler runs at process exit and writes the recorded error code to standard error, where
    // the death-test pattern looks for it. It is registered inside the statement given to
    // EXPECT_EXIT, so it only runs in the child process that the death test starts.
    std::atexit([] { std::fprintf(stderr, "error code %d\n", static_cast<int>(ErrorCode)); });
}

// Expects the statement to end the process with an exit status equal to code and to leave "error
// code <code>" on standard error. The code is turned into text with #code, so it must be written
// as a number literal: a named constant would be matched by its name.
#define EXPECT_RUNTIME_ERROR(statement, code)                                        \
    EXPECT_EXIT({ ReportErrorCodeAtExit(); statement; }, ::testing::ExitedWithCode(code), \
                "error code " #code "\n")

TEST(NumberArray, StorageAndCapacities) {
    // One row per shape: up to four sizes, then the expected capacity, whether the elements sit in
    // inlineStorage, the dimension count and the three strides.
    struct Case {
        double sizes[4];
        int capacity;
        bool inlined;
        int dimensions;
        int stride1, stride2, stride3;
    };
    // In the rows the capacity is the element count rounded up to the next multiple of 8 above it,
    // so one slot is always spare: 10 gives 16, 8 gives 16, and 2*3*4*5 = 120 gives 128. The
    // strides are running products of the sizes: 2, 2*3 = 6 and 6*4 = 24. Counts up to 8 stay
    // inline, and 16 already moves to the heap.
    const Case cases[] = {
        {{10, 0, 0, 0}, 16, true, 1, 10, 0, 0},
        {{10, 5, 0, 0}, 56, false, 2, 10, 50, 0},
        {{7, 0, 0, 0}, 8, true, 1, 7, 0, 0},
        {{8, 0, 0, 0}, 16, true, 1, 8, 0, 0},
        {{16, 0, 0, 0}, 24, false, 1, 16, 0, 0},
        {{0, 0, 0, 0}, 8, true, 0, 0, 0, 0},
        {{2, 3, 4, 5}, 128, false, 4, 2, 6, 24},
        {{2, 0, 3, 0}, 8, true, 3, 2, 0, 0},     // an unused middle size counts as 1
        {{2.5, 3, 0, 0}, 8, true, 2, 2, 6, 0},   // 7.5 elements: the product is truncated
        {{-4, 3, 0, 0}, 8, true, 2, 0, 0, 0},
        {{0, INFINITY, 0, 0}, 8, true, 2, 0, 0, 0},  // no elements, however large the rest
    };
    for (const Case& c : cases) {
        NumberArray array;
        DimNumberArray(array, c.sizes[0], c.sizes[1], c.sizes[2], c.sizes[3]);
        // Labels any failure inside the loop with the four sizes of the case being checked.
        SCOPED_TRACE(::testing::Message() << c.sizes[0] << "," << c.sizes[1] << ","
                                          << c.sizes[2] << "," << c.sizes[3]);
        EXPECT_EQ(array.capacity, c.capacity);
        // Comparing the pointers tells inline storage apart from a heap block.
        EXPECT_EQ(array.data == array.inlineStorage, c.inlined);
        EXPECT_EQ(array.dimensions, c.dimensions);
        EXPECT_EQ(array.stride1, c.stride1);
        EXPECT_EQ(array.stride2, c.stride2);
        EXPECT_EQ(array.stride3, c.stride3);
        // Every slot up to the capacity must be zero, including the spare slots past the last
        // element.
        for (int k = 0; k < array.capacity; ++k) ASSERT_EQ(array.data[k], 0.0);
    }
}

TEST(NumberArray, FirstIndexVariesFastest) {
    NumberArray array;
    DimNumberArray(array, 10, 5);
    // The first index varies fastest: At(3, 2) is 3 + 2*10 = 23, and At(9, 4) is 9 + 4*10 = 49,
    // the last of the 50 elements.
    array.At(3, 2) = 7;
    EXPECT_EQ(array.data[23], 7.0);
    array.At(9, 4) = 8;
    EXPECT_EQ(array.data[49], 8.0);
    EXPECT_EQ(ArrayDimension(array, 0), 10);
    EXPECT_EQ(ArrayDimension(array, 1), 5);
    // The dimension number is truncated, so 1.9 reads dimension 1. Numbers past the used
    // dimensions, negative numbers and NaN all give 0.
    EXPECT_EQ(ArrayDimension(array, 1.9), 5);
    EXPECT_EQ(ArrayDimension(array, 2), 0);
    EXPECT_EQ(ArrayDimension(array, 4), 0);
    EXPECT_EQ(ArrayDimension(array, -1), 0);
    EXPECT_EQ(ArrayDimension(array, std::nan("")), 0);
}

TEST(NumberArray, RedimensioningKeepsLargerStorageButZeroesIt) {
    NumberArray array;
    DimNumberArray(array, 100);
    double* block = array.data;
    for (int k = 0; k < 100; ++k) array.At(k) = k + 1;
    // Shrinking from 100 elements (capacity 104) to 20 keeps the same block and its capacity, but
    // all 104 slots are cleared, not only the first 20.
    DimNumberArray(array, 20);
    EXPECT_EQ(array.data, block);
    EXPECT_EQ(array.capacity, 104);
    for (int k = 0; k < array.capacity; ++k) ASSERT_EQ(array.data[k], 0.0) << k;
    DimNumberArray(array, 200);
    EXPECT_EQ(array.capacity, 208);
    DimNumberArray(array, 0);  // an empty array gives its heap block back
    EXPECT_EQ(array.data, array.inlineStorage);
    EXPECT_EQ(array.capacity, 8);
}

// The target has room for 40 elements, so the copy reuses that block. It takes over the source's
// sizes and dimension count and leaves the storage beyond the six copied elements at zero. Copying
// an array onto itself must keep its contents.
TEST(NumberArray, CopyAndFill) {
    NumberArray source, target;
    DimNumberArray(source, 3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) source.At(i, j) = i + 10 * j;
    DimNumberArray(target, 40);
    CopyNumberArray(target, source);
    EXPECT_EQ(target.size0, 3);
    EXPECT_EQ(target.size1, 2);
    EXPECT_EQ(target.dimensions, 2);
    EXPECT_EQ(target.At(2, 1), 12.0);
    EXPECT_EQ(target.data[6], 0.0);  // the rest of the kept storage is cleared
    CopyNumberArray(source, source);
    EXPECT_EQ(source.At(2, 1), 12.0);

    const double values[] = {1.5, -2, 3};
    // Filling makes the target one-dimensional with the given count and resets size1 to 0,
    // whatever shape the array had before.
    FillNumberArray(target, 3, values);
    EXPECT_EQ(target.dimensions, 1);
    EXPECT_EQ(target.size0, 3);
    EXPECT_EQ(target.size1, 0);
    EXPECT_EQ(target.At(0), 1.5);
    EXPECT_EQ(target.At(2), 3.0);
}

TEST(NumberArrayDeathTest, IndexOutsideTheArrayIsError9) {
    NumberArray array;
    // An array that was never dimensioned has no valid index, so even index 0 ends the process
    // with code 9.
    EXPECT_RUNTIME_ERROR(array.At(0), 9);  // never dimensioned
    DimNumberArray(array, 10, 5);
    // With sizes 10 and 5 the valid indexes are 0 to 9 and 0 to 4. Each case goes one step past an
    // end or below zero.
    EXPECT_RUNTIME_ERROR(array.At(10, 0), 9);
    EXPECT_RUNTIME_ERROR(array.At(0, 5), 9);
    EXPECT_RUNTIME_ERROR(array.At(-1, 0), 9);
    EXPECT_RUNTIME_ERROR(array.At(0, -1), 9);
    DimNumberArray(array, 10);
    EXPECT_RUNTIME_ERROR(array.At(10), 9);
    EXPECT_RUNTIME_ERROR(array.At(0, 1), 9);  // no second index on a one-dimensional array
    DimNumberArray(array, 0);
    EXPECT_RUNTIME_ERROR(array.At(0), 9);
}

TEST(NumberArrayDeathTest, StorageBeyondReachIsError7) {
    NumberArray array;
    // 1e6 * 1e6 = 1e12 number elements, and 65536 * 65536 = 2^32 texts, are both refused with code
    // 7 before any storage is taken.
    EXPECT_RUNTIME_ERROR(DimNumberArray(array, 1e6, 1e6), 7);
    TextArray texts;
    EXPECT_RUNTIME_ERROR(DimTextArray(texts, 65536, 65536), 7);
}

TEST(TextArray, CapacitiesAndReset) {
    TextArray array;
    DimTextArray(array, 10, 5);
    // Text arrays round up to the next multiple of 64 above the count: 10*5 = 50 gives 64, 63
    // still fits, and 64 moves up to 128.
    EXPECT_EQ(array.capacity, 64);
    EXPECT_EQ(array.dimensions, 2);
    array.At(3, 2) = "x";
    EXPECT_STREQ(array.data[23].CStr(), "x");
    ValueString* block = array.data;
    DimTextArray(array, 63);  // fits: the block stays, the elements are emptied
    EXPECT_EQ(array.data, block);
    EXPECT_EQ(array.data[23].Length(), 0u);
    DimTextArray(array, 64);
    EXPECT_EQ(array.capacity, 128);
    for (int k = 0; k < array.capacity; ++k) ASSERT_EQ(array.data[k].Length(), 0u);
    array.At(63) = "y";
    DimTextArray(array, 0);
    // Dimensioning a text array to 0 drops back to 64 slots and no dimensions, and ArrayDimension
    // then reports 0.
    EXPECT_EQ(array.capacity, 64);
    EXPECT_EQ(array.dimensions, 0);
    EXPECT_EQ(ArrayDimension(array, 0), 0);
}

TEST(TextArrayDeathTest, IndexOutsideTheArrayIsError9) {
    TextArray array;
    EXPECT_RUNTIME_ERROR(array.At(0), 9);
    DimTextArray(array, 3, 2);
    EXPECT_RUNTIME_ERROR(array.At(3, 0), 9);
    EXPECT_RUNTIME_ERROR(array.At(0, 2), 9);
}

// Numbers and texts are mixed so that each read has to convert when the item's kind differs from
// the kind asked for.
const DataItem kItems[] = {DataNumber(1.5), DataText("abc"), DataText("12xyz"), DataNumber(100)};

TEST(DataList, ReadsItemsInOrderConvertingAsNeeded) {
    DataList list(kItems);
    RestoreData(list);
    double number = 0;
    ValueString text;
    ReadDataNumber(number);
    EXPECT_EQ(number, 1.5);
    ReadDataText(text);
    EXPECT_STREQ(text.CStr(), "abc");
    ReadDataNumber(number);
    // Reading a number from "12xyz" takes only its leading number, and reading the number 100 as
    // text gives "100".
    EXPECT_EQ(number, 12.0);
    ReadDataText(text);
    EXPECT_STREQ(text.CStr(), "100");
    // RestoreData starts the list again from its first item, which can then be read as text.
    RestoreData(list);
    ReadDataText(text);
    EXPECT_STREQ(text.CStr(), "1.5");
}

TEST(DataListDeathTest, ReadingPastTheEndIsError20) {
    EXPECT_RUNTIME_ERROR({ double v; ReadDataNumber(v); }, 20);  // no list selected yet
    // The second argument limits the list to its first item, so the text read that follows the
    // number read runs past the end.
    DataList list(kItems, 1);
    EXPECT_RUNTIME_ERROR(
        {
            RestoreData(list);
            double v;
            ReadDataNumber(v);
            ValueString t;
            ReadDataText(t);
        },
        20);
}

// Each routine adds a different power of ten, so the total shows which routines ran and how often.
int calls = 0;
void First() { calls += 1; }
void Second() { calls += 10; }
void Duplicate() { calls += 100; }
// The table ends with a null entry. Duplicate reuses the name "first", so a lookup that went past
// the first match would add 100.
const CallableRoutine kRoutines[] = {
    {First, "first"}, {Second, "second"}, {Duplicate, "first"}, {nullptr, nullptr}};

TEST(CallByName, CallsTheFirstRoutineOfThatName) {
    // Before a table is set, every name gives 0.
    EXPECT_EQ(CallByName("first"), 0.0);  // no table yet
    SetCallableRoutines(kRoutines);
    calls = 0;
    // A successful call returns 1. Names are matched exactly, so "First" and the empty name give
    // 0, and calls stays at 11 because neither lookup runs a routine.
    EXPECT_EQ(CallByName("first"), 1.0);
    EXPECT_EQ(CallByName("second"), 1.0);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(CallByName("First"), 0.0);
    EXPECT_EQ(CallByName(""), 0.0);
    EXPECT_EQ(calls, 11);
}

TEST(DebugOutput, NothingWithoutADebugger) {
    ::testing::internal::CaptureStderr();
    // Without a tracer, neither DebugOutput nor a failed CallByName writes anything to standard
    // error.
    DebugOutput("hello");
    SetCallableRoutines(kRoutines);
    CallByName("missing");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A child traced by this process sees a debugger and writes its text to standard error.
TEST(DebugOutput, ToStandardErrorUnderATracer) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child sends its standard error into the pipe before asking to be traced, so
        // everything DebugOutput writes reaches the parent.
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        // PTRACE_TRACEME makes the parent the child's tracer. If that is refused, exit status 3
        // tells the parent to skip the test.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        DebugOutput("hello");
        SetCallableRoutines(kRoutines);
        CallByName("missing");
        _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child exits. The pipe is
    // drained before waitpid, so a child that fills the pipe is never left blocked.
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "tracing is not permitted here";
    // Both writes arrive back to back: the debug text has no line break of its own, and only the
    // failed call's message ends with one.
    EXPECT_EQ(output, "TXhelloTXCALLBYNAME \"missing\" *** failed ***\n");
}

}  // namespace
}  // namespace kestrel
