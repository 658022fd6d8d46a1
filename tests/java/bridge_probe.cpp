// The native half of the Java bridge test: makes the game's five host calls on the calling Java thread
// and on a fresh native thread, and reports what the calls left behind.

#include <jni.h>

#include <string>
#include <thread>

#include "common/interface_jni.hpp"

namespace {

using Call = void (*)();
constexpr struct {
    const char* name;
    Call call;
} kCalls[] = {
    {"PostOnFaceBook", &InterfaceJNI::PostOnFaceBook},
    {"PostOnTwitter", &InterfaceJNI::PostOnTwitter},
    {"Share", &InterfaceJNI::Share},
    {"MoreGame", &InterfaceJNI::MoreGame},
    {"InApp", &InterfaceJNI::InApp},
};

JavaVM* gameVM() {
    return static_cast<JavaVM*>(InterfaceJNI::javaVM());
}

jint envStatus(JNIEnv** env) {
    return gameVM()->GetEnv(reinterpret_cast<void**>(env), JNI_VERSION_1_6);
}

}  // namespace

extern "C" JNIEXPORT jstring JNICALL Java_org_quenderfall_test_BridgeTest_callAllHere(JNIEnv* env, jclass) {
    std::string problems;
    if (!gameVM()) problems += "the game got no VM from JNI_OnLoad; ";
    for (const auto& entry : kCalls) {
        if (!gameVM()) break;
        entry.call();
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            problems += std::string(entry.name) + " left an exception pending; ";
        }
        JNIEnv* current = nullptr;
        if (envStatus(&current) != JNI_OK || current != env)
            problems += std::string(entry.name) + " detached a thread it did not attach; ";
    }
    return env->NewStringUTF(problems.c_str());
}

extern "C" JNIEXPORT jstring JNICALL Java_org_quenderfall_test_BridgeTest_callAllOnNewThread(JNIEnv* env,
                                                                                             jclass) {
    std::string problems;
    if (!gameVM()) return env->NewStringUTF("the game got no VM from JNI_OnLoad");
    std::thread worker([&problems] {
        JNIEnv* current = nullptr;
        if (envStatus(&current) != JNI_EDETACHED) problems += "the new thread started attached; ";
        for (const auto& entry : kCalls) {
            entry.call();
            // The call attached this thread for itself and must have detached it again.
            if (envStatus(&current) != JNI_EDETACHED) {
                problems += std::string(entry.name) + " left the thread attached; ";
                if (current && current->ExceptionCheck()) problems += "with an exception pending; ";
            }
        }
    });
    worker.join();
    return env->NewStringUTF(problems.c_str());
}
