package org.quenderfall.game;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

// Stands in for the game's host activity: the five static methods that the game calls, each recording
// its name and the thread it ran on.
public class GameActivity {
    public static final List<String> calls = Collections.synchronizedList(new ArrayList<>());

    private static void record(String method) {
        calls.add(method + "@" + Thread.currentThread().getName());
    }

    public static void PostOnFaceBook() { record("PostOnFaceBook"); }
    public static void PostOnTwitter() { record("PostOnTwitter"); }
    public static void Share() { record("Share"); }
    public static void MoreGame() { record("MoreGame"); }
    public static void PR_POLICY() { record("PR_POLICY"); }
}
