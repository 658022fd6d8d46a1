package org.quenderfall.test;

import java.util.ArrayList;
import java.util.List;

// A Java host for the game's library. It loads the library (which takes the VM in JNI_OnLoad), then has the
// five host calls made from its own, attached thread and from a native thread that was never attached, and
// checks what the host activity saw.
//
//   java -Dgame.lib=<libquenderfall_game.so> -Dprobe.lib=<libquenderfall_bridge_probe.so> BridgeTest <host>
//
// <host> says which host activity is on the class path: "full" (all five methods), "partial" (no
// "PR_POLICY", and "MoreGame" throws) or "none" (no host class at all).
public class BridgeTest {
    // Make the five calls on this thread / on a new native thread. Each returns "" or what went wrong on
    // the native side (an exception left pending, a thread left attached or detached).
    private static native String callAllHere();
    private static native String callAllOnNewThread();

    private static final String[] ALL = {"PostOnFaceBook", "PostOnTwitter", "Share", "MoreGame", "PR_POLICY"};
    private static final List<String> failures = new ArrayList<>();

    private static void check(boolean ok, String what) {
        if (!ok) failures.add(what);
    }

    @SuppressWarnings("unchecked")
    private static List<String> hostCalls() throws Exception {
        Class<?> host = Class.forName("org.quenderfall.game.GameActivity");
        return (List<String>) host.getField("calls").get(null);
    }

    private static List<String> expected(String host, String threadName) {
        List<String> result = new ArrayList<>();
        if (host.equals("none")) return result;
        for (String method : ALL) {
            if (host.equals("partial") && method.equals("PR_POLICY")) continue;
            result.add(method + "@" + threadName);
        }
        return result;
    }

    public static void main(String[] args) throws Exception {
        String host = args.length > 0 ? args[0] : "full";
        System.load(System.getProperty("game.lib"));
        System.load(System.getProperty("probe.lib"));

        boolean hasHost = true;
        try {
            Class.forName("org.quenderfall.game.GameActivity");
        } catch (ClassNotFoundException e) {
            hasHost = false;
        }
        check(hasHost == !host.equals("none"), "host class presence does not match the mode " + host);

        String here = callAllHere();
        check(here.isEmpty(), "attached thread: " + here);
        String mainName = Thread.currentThread().getName();
        if (hasHost) {
            List<String> calls = hostCalls();
            check(calls.equals(expected(host, mainName)), "attached thread: host saw " + calls);
            calls.clear();
        }

        String other = callAllOnNewThread();
        check(other.isEmpty(), "unattached thread: " + other);
        if (hasHost) {
            List<String> calls = hostCalls();
            List<String> names = new ArrayList<>();
            for (String call : calls) names.add(call.substring(0, call.indexOf('@')));
            List<String> wanted = new ArrayList<>();
            for (String call : expected(host, "")) wanted.add(call.substring(0, call.indexOf('@')));
            check(names.equals(wanted), "unattached thread: host saw " + calls);
            for (String call : calls) check(!call.endsWith("@" + mainName), "unattached thread ran on " + call);
        }

        if (!failures.isEmpty()) {
            for (String failure : failures) System.err.println("FAIL: " + failure);
            System.exit(1);
        }
        System.out.println("PASS (" + host + ")");
    }
}
