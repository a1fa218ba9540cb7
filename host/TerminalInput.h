#pragma once
// Standard input read from a terminal only once something waits there to be read.
//
// A read of a terminal that is already waiting when the shell takes the terminal back (the job
// that started the host ended under it: its make killed) is handed the next line typed, the one
// meant for the shell. A read that starts later is judged by the terminal: refused to a process
// that is not its foreground (the end of the input for a run left behind, a stop for a job put in
// the background). So the host waits in poll, and reads only what a read can take at once.
#include <istream>
#include <streambuf>

class TTerminalInput : public std::streambuf {
public:
    // Reads Descriptor for Stream from now on, until destroyed.
    TTerminalInput(std::istream& stream, int descriptor);
    ~TTerminalInput() override;
    TTerminalInput(const TTerminalInput&) = delete;
    TTerminalInput& operator=(const TTerminalInput&) = delete;

protected:
    int_type underflow() override;

private:
    std::istream& FStream;
    std::streambuf* FFormer;
    int FDescriptor;
    char FBuffer[4096];
};
