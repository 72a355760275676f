// A blocking Windows call run on a thread of its own: its wait ends at the limit or
// on Esc, and a call given up finishes later without touching its caller.

#include "platform/win32/bounded_call.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "input/events.h"
#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"

namespace {

using namespace platform;
using testing_support::PrintTo;

constexpr DWORD GenerousMs = 60000;

class BoundedCallTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Boot(); }
    void TearDown() override { CloseHandle(Release); }

    // A call that blocks until the test releases it, holding a witness the while.
    auto BlockedCall()
    {
        return [release = Release, witness = Witness] {
            WaitForSingleObject(release, INFINITE);
            return 7;
        };
    }

    // Once the thread has let go of the call, the test holds the only witness.
    bool CallLetGo()
    {
        for (int64_t since = PrinterClockMs(); PrinterClockMs() - since < GenerousMs; Sleep(10)) {
            if (Witness.use_count() == 1) return true;
        }
        return false;
    }

    HANDLE Release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::shared_ptr<int> Witness = std::make_shared<int>(0);
};

TEST_F(BoundedCallTest, ACallThatReturnsGivesItsResultAndLastError)
{
    int result = 0;
    auto call = [] {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 42;
    };
    SetLastError(0);
    EXPECT_EQ(BoundedCall(call, result), CallEnd::Returned);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
}

TEST_F(BoundedCallTest, ACallReleasedWhileWaitedForGivesItsResult)
{
    SetEvent(Release);
    int result = 0;
    EXPECT_EQ(BoundedCall(BlockedCall(), result), CallEnd::Returned);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(CallLetGo());
}

// The wait ends while the call still blocks; released later, it returns into a
// record of its own, which goes with it, and the caller's result stays as it was. Esc
// ends the printout's own waits, not the deletion of a job that Esc stopped; either
// way it stays for the printing module.
struct GivenUp {
    const char* Name;
    bool EscTyped;
    int64_t LimitMs;
    EscRule Esc;
    CallEnd Ends;
};

class BoundedCallGivenUp : public BoundedCallTest, public ::testing::WithParamInterface<GivenUp> {};

TEST_P(BoundedCallGivenUp, EndsTheWaitAndLetsTheCallFinishAlone)
{
    if (GetParam().EscTyped) headless::TypeAhead(input::KeyEsc);
    int result = -1;
    EXPECT_EQ(BoundedCall(BlockedCall(), result, GetParam().LimitMs, GetParam().Esc), GetParam().Ends);
    EXPECT_GT(Witness.use_count(), 1) << "the call still runs";
    EXPECT_EQ(KeyBufferEmpty(), !GetParam().EscTyped);
    SetEvent(Release);
    EXPECT_TRUE(CallLetGo());
    EXPECT_EQ(result, -1);
}

INSTANTIATE_TEST_SUITE_P(Waits, BoundedCallGivenUp,
                         ::testing::Values(GivenUp{"AfterTheLimit", false, 300, EscRule::Stops, CallEnd::Stalled},
                                           GivenUp{"OnEsc", true, UserStallLimitMs, EscRule::Stops, CallEnd::Stopped},
                                           GivenUp{"EscLeftForADeletion", true, 300, EscRule::Ignored,
                                                   CallEnd::Stalled}),
                         testing_support::CaseName());

}  // namespace
