// Names for Clang's thread-safety attributes, so that the compiler checks
// which lock guards which member and that each is held where it is used
// (-Wthread-safety). Other compilers see nothing.
//
// A lock type is a CAPABILITY; its lock and unlock functions ACQUIRE and
// RELEASE it (TRY_ACQUIRE when they may fail). A guard that holds a lock for
// a scope is a SCOPED_CAPABILITY. A member read or written only under a lock
// is GUARDED_BY it; one whose pointee is is PT_GUARDED_BY it. A function
// that expects its caller to hold a lock REQUIRES it; one that takes it
// itself EXCLUDES it. NO_THREAD_SAFETY_ANALYSIS turns the check off for one
// function, for patterns it cannot follow; say why beside it.
#pragma once

#if defined(__clang__) && defined(__has_attribute)
#if __has_attribute(capability) && __has_attribute(guarded_by)
#define BRINDLET_THREAD_ATTRIBUTE(x) __attribute__((x))
#endif
#endif
#ifndef BRINDLET_THREAD_ATTRIBUTE
#define BRINDLET_THREAD_ATTRIBUTE(x)
#endif

// On a class: its objects are locks. `x` names the kind in messages ("mutex").
#define CAPABILITY(x) BRINDLET_THREAD_ATTRIBUTE(capability(x))
// On a class: its objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY BRINDLET_THREAD_ATTRIBUTE(scoped_lockable)

// On a member or global: used only with lock `x` held.
#define GUARDED_BY(x) BRINDLET_THREAD_ATTRIBUTE(guarded_by(x))
// On a pointer (or smart pointer): what it points to is used only with `x` held.
#define PT_GUARDED_BY(x) BRINDLET_THREAD_ATTRIBUTE(pt_guarded_by(x))

// On a lock member or global: the order in which locks are taken. Checked
// only under -Wthread-safety-beta.
#define ACQUIRED_BEFORE(...) BRINDLET_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) BRINDLET_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))

// On a function: the caller holds these locks (exclusively, or at least shared).
#define REQUIRES(...) BRINDLET_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) BRINDLET_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))

// On a function: it takes these locks and returns with them held. Without
// arguments, on a member of a lock type: the object itself.
#define ACQUIRE(...) BRINDLET_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) BRINDLET_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))

// On a function: it lets go of these locks, which the caller held.
#define RELEASE(...) BRINDLET_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) BRINDLET_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
// Either way it was held, exclusively or shared.
#define RELEASE_GENERIC(...) BRINDLET_THREAD_ATTRIBUTE(release_generic_capability(__VA_ARGS__))

// On a function: it takes the locks when it returns the first argument
// (true, or a value that converts to it).
#define TRY_ACQUIRE(...) BRINDLET_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE_SHARED(...) BRINDLET_THREAD_ATTRIBUTE(try_acquire_shared_capability(__VA_ARGS__))

// On a function: the caller must not hold these locks (it takes them itself).
#define EXCLUDES(...) BRINDLET_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

// On a function: it stops the program unless the lock is held, so after a
// call the analysis counts it as held.
#define ASSERT_CAPABILITY(x) BRINDLET_THREAD_ATTRIBUTE(assert_capability(x))
#define ASSERT_SHARED_CAPABILITY(x) BRINDLET_THREAD_ATTRIBUTE(assert_shared_capability(x))

// On a function: it returns a reference to the lock `x`.
#define RETURN_CAPABILITY(x) BRINDLET_THREAD_ATTRIBUTE(lock_returned(x))

// On a function: not checked.
#define NO_THREAD_SAFETY_ANALYSIS BRINDLET_THREAD_ATTRIBUTE(no_thread_safety_analysis)
