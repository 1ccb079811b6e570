/** The page's camera, shown in a video element; frames are read from its scan square. */
import type { CameraFeed } from './qr-scan';
import { scanSquare } from './scan-area';

/** The rear camera where the device has several; any camera otherwise. */
const CONSTRAINTS: MediaStreamConstraints = { video: { facingMode: { ideal: 'environment' } }, audio: false };

function stopTracks(stream: MediaStream): void {
	for (const track of stream.getTracks()) track.stop();
}

/** Turns the camera on and shows it in `video` (drawn with object-fit: cover). */
export async function openCamera(video: HTMLVideoElement): Promise<CameraFeed> {
	if (!navigator.mediaDevices?.getUserMedia) throw new Error('this page has no camera access');
	const stream = await navigator.mediaDevices.getUserMedia(CONSTRAINTS);
	const canvas = document.createElement('canvas');
	const context = canvas.getContext('2d', { willReadFrequently: true });
	try {
		if (!context) throw new Error('no 2D canvas');
		video.muted = true;
		video.playsInline = true;
		video.srcObject = stream;
		await video.play();
	} catch (error) {
		stopTracks(stream);
		video.srcObject = null;
		throw error;
	}
	return {
		grab() {
			if (video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA || video.videoWidth === 0) return null;
			const square = scanSquare(
				{ width: video.videoWidth, height: video.videoHeight },
				{ width: video.clientWidth, height: video.clientHeight }
			);
			canvas.width = square.size;
			canvas.height = square.size;
			context!.drawImage(video, square.x, square.y, square.size, square.size, 0, 0, square.size, square.size);
			return context!.getImageData(0, 0, square.size, square.size);
		},
		stop() {
			stopTracks(stream);
			video.srcObject = null;
		}
	};
}
