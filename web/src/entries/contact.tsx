import { bootPage } from '../shell/boot';

bootPage('contact');
