// The entry through which a Java host hands the game its VM: the VM calls JNI_OnLoad when the host loads
// the game's library, and the host-activity bridge keeps the VM for its calls.

#include <jni.h>

#include "common/interface_jni.hpp"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    InterfaceJNI::setJavaVM(vm);
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
    InterfaceJNI::setJavaVM(nullptr);
}
