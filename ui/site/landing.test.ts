import { describe, expect, it } from 'vitest';
import { FAQ } from 'ui/frame/legal/faq';
import { jsonForScript, landingStructuredData } from './landing';

describe('landing page data for search engines', () => {
	it('describes a free web application and lists every FAQ question with its short answer', () => {
		const [app, faq] = landingStructuredData({ siteOrigin: 'https://site.example/', version: '2026.9.6', description: 'd' });
		expect(app).toMatchObject({ '@type': 'WebApplication', url: 'https://site.example/', softwareVersion: '2026.9.6', isAccessibleForFree: true });
		expect(faq?.mainEntity).toHaveLength(FAQ.length);
		expect(faq?.mainEntity?.[0]).toEqual({
			'@type': 'Question',
			name: FAQ[0]?.question,
			acceptedAnswer: { '@type': 'Answer', text: FAQ[0]?.answer }
		});
	});

	it('cannot close its script element, whatever the text', () => {
		const text = jsonForScript(landingStructuredData({
			siteOrigin: '',
			version: '1',
			description: 'x',
			faq: [{ id: 'a', question: '</script><script>alert(1)</script>', answer: 'ok' }]
		}));
		expect(text).not.toContain('</');
		expect(JSON.parse(text)[1].mainEntity[0].name).toBe('</script><script>alert(1)</script>');
	});
});
