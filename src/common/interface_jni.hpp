#pragma once

// The bridge to the host activity: five fire-and-forget calls of static "()V" methods of the host's
// activity class (HostActivityClassPath), through the host's Java VM. Nothing comes back to the game.
//
// A call from a thread that is not attached to the VM attaches it for the call and detaches it again; a
// thread that was attached stays attached. A missing class or method is skipped, and no Java exception is
// left pending on the caller's thread.
//
// Declared here so that every screen can call it; defined in the shell.
//
// Without a VM (the desktop host) each call shows a short message box instead, so that no button is dead.
class InterfaceJNI {
  public:
    InterfaceJNI() = delete;

    static void PostOnFaceBook();  // host method "PostOnFaceBook"
    static void PostOnTwitter();   // host method "PostOnTwitter"
    static void Share();           // host method "Share"
    static void MoreGame();        // host method "MoreGame"
    static void InApp();           // host method "PR_POLICY": the privacy policy

    // The VM that the Java host handed over when it loaded the library (a JavaVM*); null on the desktop.
    static void setJavaVM(void* vm);
    static void* javaVM();
};
