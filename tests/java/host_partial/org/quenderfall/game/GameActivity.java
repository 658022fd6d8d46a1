package org.quenderfall.game;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

// A host activity that lacks "PR_POLICY" and whose "MoreGame" fails with an exception: the game must skip
// the one and swallow the other, leaving nothing pending for the caller.
public class GameActivity {
    public static final List<String> calls = Collections.synchronizedList(new ArrayList<>());

    private static void record(String method) {
        calls.add(method + "@" + Thread.currentThread().getName());
    }

    public static void PostOnFaceBook() { record("PostOnFaceBook"); }
    public static void PostOnTwitter() { record("PostOnTwitter"); }
    public static void Share() { record("Share"); }
    public static void MoreGame() {
        record("MoreGame");
        throw new IllegalStateException("the store is closed");
    }
}
