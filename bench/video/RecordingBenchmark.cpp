// The CPU cost of recording the test pattern at 640x480 with x264, against
// ffmpeg encoding the same frames with the same settings. The subject is
// the recording's own work per frame: the test pattern's whole picture
// painted as its producer paints it for a recording, then converted,
// encoded and written to a Matroska file through BMediaFile and
// BMediaTrack, as the recorder writes it. The baseline is the ffmpeg
// program encoding the very same frames, read from a raw file, with x264
// at the same preset, rate factor, key frame spacing and pixel format into
// Matroska. Subject and baseline alternate in one loop; each is timed in
// CPU time (the encoders' threads included; the child's from wait4()).

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <File.h>
#include <MediaFile.h>
#include <MediaTrack.h>

#include "TestPatternPainter.h"


namespace {

const int32 kWidth = 640;
const int32 kHeight = 480;
const int32 kFrames = 150;
const float kRate = 29.97f;
// What the recorder asks of the encoder.
const float kQuality = 0.6f;


double
Seconds(const timeval& time)
{
	return double(time.tv_sec) + double(time.tv_usec) * 1e-6;
}


double
ProcessSeconds()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}


media_format
RawFormat()
{
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video.field_rate = kRate;
	format.u.raw_video.display.format = B_RGB32;
	format.u.raw_video.display.line_width = kWidth;
	format.u.raw_video.display.line_count = kHeight;
	format.u.raw_video.display.bytes_per_row = kWidth * 4;
	return format;
}


void
Paint(TestPatternPainter& painter, std::vector<uint8>& frame, int32 number)
{
	painter.Paint(
		frame.data(), frame.size(), kWidth, kHeight, kWidth * 4, B_RGB32, nullptr, uint32(number));
}


// The recording: every frame painted and written; B_OK when all were.
status_t
Record(const std::string& path)
{
	int32 cookie = 0;
	media_file_format matroska;
	if (get_next_file_format(&cookie, &matroska) != B_OK)
		return B_ERROR;
	media_format raw = RawFormat();
	media_format encoded;
	media_codec_info codec;
	cookie = 0;
	bool found = false;
	while (!found && get_next_encoder(&cookie, &matroska, &raw, &encoded, &codec) == B_OK)
		found = strcmp(codec.short_name, "h264") == 0;
	if (!found)
		return B_MEDIA_BAD_FORMAT;

	unlink(path.c_str());
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	BMediaFile mediaFile(&file, &matroska);
	media_format format = raw;
	BMediaTrack* track = mediaFile.CreateTrack(&format, &codec);
	if (track == nullptr)
		return B_MEDIA_BAD_FORMAT;
	track->SetQuality(kQuality);
	status_t status = mediaFile.CommitHeader();
	TestPatternPainter painter;
	std::vector<uint8> frame(size_t(kWidth) * kHeight * 4);
	for (int32 i = 0; i < kFrames && status == B_OK; i++) {
		Paint(painter, frame, i);
		media_encode_info info;
		info.start_time = bigtime_t(i * 1e6 / kRate);
		status = track->WriteFrames(frame.data(), int64(1), &info);
	}
	status_t closed = mediaFile.CloseFile();
	return status != B_OK ? status : closed;
}


// ffmpeg on the same frames, with the settings BMediaTrack gives x264:
// the "veryfast" preset, a rate factor of 51 * (1 - quality), a key frame
// every two seconds, 4:2:0 with BT.601's matrix; the child's CPU seconds,
// or a negative number when it failed.
double
EncodeWithFFmpeg(const std::string& frames, const std::string& output)
{
	char rate[32];
	snprintf(rate, sizeof(rate), "%.2f", double(kRate));
	char factor[16];
	snprintf(factor, sizeof(factor), "%.1f", 51.0 * (1.0 - kQuality));
	std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	std::string keys = std::to_string(int(kRate * 2 + 0.5f));
	pid_t child = fork();
	if (child == 0) {
		execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
			"rawvideo", "-pix_fmt", "bgr0", "-s", size.c_str(), "-r", rate, "-i", frames.c_str(),
			"-c:v", "libx264", "-preset", "veryfast", "-crf", factor, "-g", keys.c_str(),
			"-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_primaries", "smpte170m",
			"-color_trc", "smpte170m", "-color_range", "tv", output.c_str(),
			static_cast<char*>(nullptr));
		_exit(127);
	}
	if (child < 0)
		return -1;
	int status = 0;
	rusage usage;
	if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
		|| WEXITSTATUS(status) != 0) {
		return -1;
	}
	return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}


void
RecordingAgainstFFmpeg(benchmark::State& state)
{
	std::string base = "/tmp/vix2-bench-recording-" + std::to_string(getpid());
	std::string frames = base + ".raw";
	std::string ours = base + ".mkv";
	std::string theirs = base + "-ffmpeg.mkv";
	{
		// The very frames the recording paints.
		FILE* raw = fopen(frames.c_str(), "wb");
		if (raw == nullptr) {
			state.SkipWithError("no room for the raw frames");
			return;
		}
		TestPatternPainter painter;
		std::vector<uint8> frame(size_t(kWidth) * kHeight * 4);
		for (int32 i = 0; i < kFrames; i++) {
			Paint(painter, frame, i);
			fwrite(frame.data(), 1, frame.size(), raw);
		}
		fclose(raw);
	}

	double recordingTime = 0;
	double ffmpegTime = 0;
	for (auto _ : state) {
		double start = ProcessSeconds();
		status_t status = Record(ours);
		double recording = ProcessSeconds() - start;
		double ffmpeg = EncodeWithFFmpeg(frames, theirs);
		if (status != B_OK || ffmpeg < 0) {
			state.SkipWithError(status != B_OK
					? "the recording failed"
					: "ffmpeg failed or is not installed (apt-get install ffmpeg)");
			break;
		}
		recordingTime += recording;
		ffmpegTime += ffmpeg;
		state.SetIterationTime(recording);
	}
	unlink(frames.c_str());
	if (getenv("VIX2_BENCH_KEEP") == nullptr) {
		unlink(ours.c_str());
		unlink(theirs.c_str());
	}
	if (ffmpegTime > 0) {
		double iterations = double(state.iterations());
		state.counters["recording_ms_per_frame"] = recordingTime / iterations / kFrames * 1e3;
		state.counters["ffmpeg_ms_per_frame"] = ffmpegTime / iterations / kFrames * 1e3;
		state.counters["ratio"] = recordingTime / ffmpegTime;
	}
}

} // namespace


BENCHMARK(RecordingAgainstFFmpeg)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
