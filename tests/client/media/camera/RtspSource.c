/* The tests' network camera: an RTSP server on 127.0.0.1 (TCP interleaved
 * offered with UDP) serving files made at build time.
 *
 *   rtsp_source PORT FOLDER
 *
 * Mounts: /h264, /hevc and /mpeg4 (the coloured pattern with the A-law
 * tone), /audio (the tone alone); each plays its files once.
 * "ready" is written to the standard output once the server listens. */
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <stdio.h>
#include <stdlib.h>

static void add(GstRTSPMountPoints* mounts, const char* path, const char* launch) {
  GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
  gst_rtsp_media_factory_set_launch(factory, launch);
  gst_rtsp_media_factory_set_shared(factory, FALSE);
  gst_rtsp_mount_points_add_factory(mounts, path, factory);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: rtsp_source PORT FOLDER\n");
    return 2;
  }
  gst_init(&argc, &argv);
  const char* folder = argv[2];
  GstRTSPServer* server = gst_rtsp_server_new();
  gst_rtsp_server_set_address(server, "127.0.0.1");
  gst_rtsp_server_set_service(server, argv[1]);
  GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);

  char tone[1024], launch[4096];
  snprintf(tone, sizeof tone, "filesrc location=%s/tone.wav ! wavparse ! rtppcmapay name=pay%%d", folder);
  struct {
    const char *mount, *file, *parse, *pay;
  } videos[] = {{"/h264", "pattern-h264.mkv", "h264parse", "rtph264pay config-interval=-1"},
                {"/hevc", "pattern-hevc.mkv", "h265parse", "rtph265pay config-interval=-1"},
                {"/mpeg4", "pattern-mpeg4.mkv", "mpeg4videoparse", "rtpmp4vpay config-interval=-1"}};
  for (size_t i = 0; i < sizeof videos / sizeof videos[0]; ++i) {
    char audio[1100];
    snprintf(audio, sizeof audio, tone, 1);
    snprintf(launch, sizeof launch, "( filesrc location=%s/%s ! matroskademux ! %s ! %s name=pay0 pt=96 %s )",
             folder, videos[i].file, videos[i].parse, videos[i].pay, audio);
    add(mounts, videos[i].mount, launch);
  }
  char audio[1100];
  snprintf(audio, sizeof audio, tone, 0);
  snprintf(launch, sizeof launch, "( %s )", audio);
  add(mounts, "/audio", launch);
  g_object_unref(mounts);

  if (gst_rtsp_server_attach(server, NULL) == 0) {
    fprintf(stderr, "rtsp_source: cannot listen on port %s\n", argv[1]);
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  g_main_loop_run(loop);
  return 0;
}
