/*
 * Forwards the game's social, sharing and information requests to static methods of the host
 * activity through JNI, or logs the request and shows a message box when there is no Java VM. Each
 * request has a HostCall row, and callHost() picks the path by looking at gJavaVM. setJavaVM()
 * must therefore have run before a request can reach the host; a build without JNI takes the
 * message box every time.
 */
#include "common/interface_jni.hpp"

#include <atomic>
#include <cstdint>

#include "common/game_state.hpp"
#include "engine/platform_services.hpp"

#if QF_HAVE_JNI
#include <jni.h>
#endif

namespace {

// Held as void* so that it also compiles without jni.h, and atomic so that it can be set on one
// thread and read on another.
std::atomic<void*> gJavaVM{nullptr};

// One host call: the host method, the bridge's log lines, and what the desktop says instead.
struct HostCall {
    // Looked up with the signature ()V, so the host's method must be static, take nothing and
    // return nothing.
    const char* method;
    const char* firstLog;
    const char* classLog;  // after the class lookup; null for none
    const char* desktopTitle;
    const char* desktopText;
};

constexpr HostCall kFacebook{"PostOnFaceBook", "Static postMessageToFB", nullptr, "Facebook",
                             "Posting to Facebook is not available on this computer. Nothing was posted."};
constexpr HostCall kTwitter{"PostOnTwitter", "Static postMessageToTweet", nullptr, "Twitter",
                            "Posting to Twitter is not available on this computer. Nothing was posted."};
constexpr HostCall kShare{"Share", "Static postMessageToTweet", "jClass ", "Share",
                          "Sharing is not available on this computer. Nothing was shared."};
constexpr HostCall kMoreGame{"MoreGame", "Static postMessageEMail", "jClass Located?", "More games",
                             "The list of more games is not available on this computer."};
constexpr HostCall kPrivacy{"PR_POLICY", "Static postMessageEMail", "jClass Located?", "Privacy",
                            "Your progress stays on this computer. Nothing is sent anywhere."};

#if QF_HAVE_JNI
// Clears a pending exception so that it cannot surface in unrelated Java code later.
void clearPendingException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

// Logs and carries on past a missing class or method, so such a request ends without any message
// to the player.
void callThroughVM(JavaVM* vm, const HostCall& call) {
    bool attachedHere = false;
    eng::log("%s", call.firstLog);

    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // GetEnv gives a negative status on a thread that the VM does not know, so it is attached for
    // this call. attachedHere makes sure that only such a thread is detached at the end; one that
    // was already attached stays so.
    if (status < 0) {
        status = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        eng::log("Status 2: %d", static_cast<int>(status));
        if (status < 0) return;
        attachedHere = true;
        eng::log("Status isAttached: %d", 1);
    }
    eng::log("Status: %d", static_cast<int>(status));

    jclass hostClass = env->FindClass(HostActivityClassPath);
    clearPendingException(env);  // NoClassDefFoundError when the host has no such class
    if (call.classLog) eng::log("%s", call.classLog);

    jmethodID method = nullptr;
    if (hostClass) {
        method = env->GetStaticMethodID(hostClass, call.method, "()V");
        clearPendingException(env);  // NoSuchMethodError when the host lacks the method
    }
    // On a 64-bit system this prints only the low half of the ID; the test below uses the whole
    // pointer.
    eng::log("mID: %d", static_cast<int>(reinterpret_cast<intptr_t>(method)));
    if (method) {
        env->CallStaticVoidMethod(hostClass, method);
        if (env->ExceptionCheck()) {
            eng::log("The host's %s threw an exception", call.method);
            env->ExceptionClear();
        }
    }
    // Released by hand, since a native thread that stays attached has no return to Java that would
    // free it.
    if (hostClass) env->DeleteLocalRef(hostClass);
    eng::log("Finish");

    if (attachedHere) vm->DetachCurrentThread();
}
#endif

void callHost(const HostCall& call) {
#if QF_HAVE_JNI
    // The message box is for a null VM only, not a fallback for a host call that failed.
    if (void* vm = gJavaVM.load()) {
        callThroughVM(static_cast<JavaVM*>(vm), call);
        return;
    }
#endif
    eng::log("%s", call.firstLog);
    eng::messageBox(call.desktopText, call.desktopTitle);
}

}  // namespace

void InterfaceJNI::PostOnFaceBook() {
    callHost(kFacebook);
}
void InterfaceJNI::PostOnTwitter() {
    callHost(kTwitter);
}
void InterfaceJNI::Share() {
    callHost(kShare);
}
void InterfaceJNI::MoreGame() {
    callHost(kMoreGame);
}
// Uses the privacy row: PR_POLICY on the host, the privacy text on the desktop.
void InterfaceJNI::InApp() {
    callHost(kPrivacy);
}

void InterfaceJNI::setJavaVM(void* vm) {
    gJavaVM.store(vm);
}
void* InterfaceJNI::javaVM() {
    return gJavaVM.load();
}
