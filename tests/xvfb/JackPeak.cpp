// Listens to the JACK output ports whose names contain a given text for a
// while and prints the highest absolute sample value it heard: "peak V".
//
//   jack_peak PORT-TEXT SECONDS

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Only the first eight matching output ports get an input of their own, and any further matches
// are ignored.
constexpr int maxPorts = 8;
jack_port_t* inputs[maxPorts] = {};
int inputCount = 0;
// This value is atomic because process runs on JACK's audio thread while main reads it after
// sleeping.
std::atomic<float> peak { 0.0f };

int process(jack_nframes_t frames, void*)
{
    // The loop starts from the stored peak, so the result is a maximum over every callback so far.
    // A block peaking at 0.3 followed by one at 0.2 still leaves 0.3.
    float highest = peak.load();
    for (int i = 0; i < inputCount; ++i)
    {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(inputs[i], frames));
        for (jack_nframes_t n = 0; n < frames; ++n)
            highest = std::max(highest, std::fabs(samples[n]));
    }
    peak.store(highest);
    // Returning zero reports success to JACK.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: jack_peak PORT-TEXT SECONDS\n");
        return 2;
    }
    // JackNoStartServer makes the call fail instead of launching a server, which leads to the "no
    // JACK server" exit.
    jack_client_t* client = jack_client_open("lw_peak", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    // The callback has to be set before jack_activate.
    jack_set_process_callback(client, process, nullptr);
    std::vector<const char*> sources;
    // JACK matches argv[1] as a regular expression against port names, and only audio output ports
    // are listed.
    const char** ports = jack_get_ports(client, argv[1], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (int i = 0; ports != nullptr && ports[i] != nullptr && inputCount < maxPorts; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "in_%d", inputCount + 1);
        inputs[inputCount] = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        // These entries point into the ports array, so the array is freed only after the
        // connections are made.
        sources.push_back(ports[i]);
        ++inputCount;
    }
    // Ports can only be connected once the client is active, so activation comes before
    // jack_connect.
    if (inputCount == 0 || jack_activate(client) != 0)
    {
        std::fprintf(stderr, "no output port matching %s\n", argv[1]);
        jack_client_close(client);
        return 1;
    }
    for (int i = 0; i < inputCount; ++i)
        jack_connect(client, sources[static_cast<size_t>(i)], jack_port_name(inputs[i]));
    // The duration may be fractional: "0.5" listens for half a second, counted from after the
    // connections.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
    std::printf("peak %g\n", static_cast<double>(peak.load()));
    jack_free(ports);
    jack_client_close(client);
    return 0;
}
