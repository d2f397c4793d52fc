// A key's way from the host's call to its events, and macro texts, each
// against the bare calls of the recording backend that it ends in.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/fixture.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "keys/key_macro.h"
#include "module/mod_host.h"

namespace bench {
namespace {

using platform::KeyEvent;

// The keyboard events that run sends once it has set recording, read back
// from its trace.
std::vector<KeyEvent> eventsOf(const std::function<void(bool& recording)>& run) {
    std::vector<std::string> lines;
    bool recording = false;
    {
        Backend backend(platform::RecordingPlatform::Time::Virtual, [&](const std::string& line) {
            if (recording) lines.push_back(line);
        });
        run(recording);
    }
    std::vector<KeyEvent> events;
    for (const std::string& line : lines) {
        unsigned vk, scan, flags;
        if (std::sscanf(line.c_str(), "keybd_event vk=%x scan=%x flags=%x", &vk, &scan, &flags) != 3) {
            // The floor replays keyboard events only; anything else would go unpaid.
            std::fprintf(stderr, "unexpected line in a floor's trace: %s\n", line.c_str());
            std::abort();
        }
        events.push_back({static_cast<uint8_t>(vk), static_cast<uint8_t>(scan), flags});
    }
    return events;
}

// The floor of a run: the same events sent straight to the backend.
Body replay(std::vector<KeyEvent> events) {
    return [events](benchmark::State& state) {
        Backend backend;
        platform::Input& input = backend.recorder();
        for (auto _ : state)
            for (const KeyEvent& e : events) input.keybdEvent(e.vk, e.scan, e.flags);
    };
}

const char* const kJumpFile = "dispatch.xml";
constexpr uint32_t kJumpCode = 7;

// A view of a dozen keys; code 7 holds the space bar down while pressed.
std::string dispatchSettings() {
    std::string keys, map;
    for (int i = 0; i < 12; ++i) {
        std::string name = "k" + std::to_string(i);
        keys += "    <Key name=\"" + name + "\"><Type>Button</Type><Content>DOWN:{F" + std::to_string(i + 1) +
                "},UP:{ESC}</Content></Key>\n";
        map += "        <Key index=\"" + std::to_string(i < 7 ? i : i + 1) + "\">" + name + "</Key>\n";
    }
    keys += "    <Key name=\"jump\"><Type>Button</Type><Content>DOWN:{SPE-DN},UP:{SPE-UP}</Content></Key>\n";
    map += "        <Key index=\"7\">jump</Key>\n";
    return settingsWith("  <KeyList>\n" + keys + "  </KeyList>\n  <ViewList>\n    <View name=\"main\">\n"
                        "      <KeySetting>\n" + map + "      </KeySetting>\n    </View>\n  </ViewList>\n");
}

void pressAndRelease() {
    Mod_OnKeyMap(kJumpCode, 1);
    Mod_OnKeyMap(kJumpCode, 0);
}

void textRow(const char* name, const char16_t* text, const char* floorText, Target target) {
    const double characters = static_cast<double>(std::char_traits<char16_t>::length(text));
    // Compiled once, as a key compiles its texts when it loads; a press plays the steps.
    const C_MacroProgram program(text);
    C_KeyMacro probe;
    timedRow({name, "ns/char", floorText, target}, replay(eventsOf([&](bool& recording) {
                 recording = true;
                 probe.run(program);
             })),
             [program](benchmark::State& state) {
                 Backend backend;
                 C_KeyMacro macro;
                 for (auto _ : state) benchmark::DoNotOptimize(macro.run(program));
             },
             {1 / characters});
}

}  // namespace

void addKeyRows() {
    writeFile(kJumpFile, dispatchSettings());
    std::vector<KeyEvent> jump = eventsOf([](bool& recording) {
        Module module(kJumpFile);
        recording = true;
        pressAndRelease();
        recording = false;
    });
    if (jump.size() != 2) std::fprintf(stderr, "keymap_dispatch: %zu events, two expected\n", jump.size());
    timedRow({"keymap_dispatch", "ns", "the same two keybd_event calls straight to the recording backend",
              ratioAtMost(1.3)},
             replay(jump), [](benchmark::State& state) {
                 Backend backend;
                 Module module(kJumpFile);
                 for (auto _ : state) pressAndRelease();
             });

    // Brace tokens from all over the name table and the key-state words.
    textRow("macro_brace",
            u"{ENTER}{TAB}{F5}{LEFT 2}{HOME}{PGDN}{UP}{WIN}{TILDE}{NUMPAD7}{SNAPSHOT}{slash}"
            u"{SLH-DN}{SLH-UP}{KF12-DN}{KF12-UP}{SPE-DN}{SPE-UP}{RSHT-DN}{RSHT-UP}{BS}{DEL}",
            "the same keybd_event calls straight to the recording backend", ratioAtMost(1.1));
    // Plain characters and prefixes, for comparison.
    textRow("macro_plain", u"hello world +a^c%x", "the same keybd_event calls straight to the recording backend",
            ratioAtMost(1.2));
}

}  // namespace bench
