#pragma once
// What every wait on a printer or a print server shares: the stall limit after which
// the printer counts as not ready, and what is looked after between the short slices
// in which each wait goes, so that a break, the screen and Esc are never held up.

#include <cstdint>
#include <string>

namespace platform {

// A printer or server that takes or answers nothing for this long counts as not
// ready, so the user is asked instead of the shell hanging; answering Y waits again.
constexpr int64_t UserStallLimitMs = 10000;
constexpr int WaitSliceMs = 100;

// The limit in force: the users' one, or in the test build (VRSHELL_TEST_SETTINGS) the
// milliseconds of VRSHELL_TEST_STALL_LIMIT_MS when set, so that tests of a stall need
// not wait out ten real seconds.
int64_t StallLimitMs();
// The limit as the cause lines say it: "10 seconds".
std::string StallLimitText();

// Milliseconds of real time, also under the headless host, whose clock stands still
// while the shell waits on a real printer.
int64_t PrinterClockMs();

enum class WaitState { Waiting, Stopped, Stalled };

// Whether Esc ends a wait: it does for the printout's own waits, and not for those that
// cancel or delete a job that Esc has stopped, whose Esc stays for the printing module.
enum class EscRule { Stops, Ignored };
// Between two slices of a wait that began at since: a pending break ends the program
// here, and the screen and the keyboard are served. Stopped once the user has
// pressed Esc where Esc stops the wait (the key stays for the printing module to read;
// where it does not, keys stay in the keyboard buffer), Stalled once the limit has passed.
WaitState CheckWait(int64_t since, int64_t limitMs = StallLimitMs(), EscRule esc = EscRule::Stops);
// Takes the Esc that stopped a wait off the keyboard buffer, for a wait that nobody
// after it reads keys from.
void TakeEsc();

}  // namespace platform
