#pragma once

// What a wait for another program's lock shows while it lasts, for every
// lock that waits for another program (platform/record_lock.h) and the
// windows that show it.

namespace zw {


// What another program that holds a lock is doing, as far as its lock
// tells: reading (a read lock), saving (a write lock), or not known (a
// folder's lock; a lock let go as it was asked about).
enum class LockHolder { Unknown, Reading, Writing };

// What a wait for another program's lock shows while it lasts (the busy
// cursor and a line naming the other program's work): Waiting when the
// wait begins and again when what the other program does changes,
// StillWaiting at each look at the lock after that (so that the windows
// keep painting), and WaitOver once when the wait ends, whether the lock
// was taken or not. Nothing is shown when the lock is free at once.
class LockWaitShow {
public:
    virtual ~LockWaitShow() = default;
    virtual void Waiting(LockHolder holder) = 0;
    virtual void StillWaiting() {}
    virtual void WaitOver() = 0;
};

} // namespace zw
